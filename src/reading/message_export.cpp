/*
 * Writes messages as text blocks for export. One function lays out a block from an
 * ExportedMessage, and two paths fill that struct: the message on show comes from the document's
 * position, while a list of .FTI offsets is read from the packet's files. On the second path an
 * offset does not tell its area, so a lookup built from .MIX and .INF finds it. The files and that
 * lookup are opened once, before the loop over the offsets.
 */
#include "reading/message_export.h"

#include "bluewave/message_loading.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "reading/list_index.h"
#include "reading/message_text.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;
using bluewave::FtiRecord;

namespace {

constexpr std::size_t kAreaWidth = 36;
constexpr std::size_t kLineWidth = 56;
constexpr std::size_t kRuleWidth = 79;
constexpr std::string_view kLineEnd = "\r\n";

// Pads with blanks or cuts, so the result has exactly width bytes and whatever is appended next
// starts at a fixed column.
std::string fitted(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

// The area a message of the packet belongs to, from where its record lies.
class AreaOfOffset {
public:
    explicit AreaOfOffset(const bluewave::CTarveloDoc& doc)
        : mix_(bluewave::readMix(doc.packetFile(".MIX"))), fallback_(doc.position().areaInfo)
    {
        // Without a readable .INF the list stays empty, and a run found in .MIX then gives an area
        // with a number but no title.
        if (auto inf = bluewave::readInf(doc.packetFile(".INF")))
            areas_ = std::move(inf->areas);
    }

    // The run holding the offset gives the area number, and .INF the rest. An offset outside the
    // runs belongs to the area the document is in.
    bluewave::InfArea operator()(std::uint32_t offset) const
    {
        const auto run = bluewave::findMixRunContaining(mix_, offset);
        if (!run)
            return fallback_;
        if (const auto at = bluewave::findArea(areas_, run->areaNumber()))
            return areas_[*at];
        bluewave::InfArea numberOnly;
        numberOnly.setAreaNumber(run->areaNumber());
        return numberOnly;
    }

private:
    std::vector<bluewave::MixRecord> mix_;
    std::vector<bluewave::InfArea> areas_;
    bluewave::InfArea fallback_;
};

} // namespace

std::string messageExportText(const ExportedMessage& message)
{
    const FtiRecord& h = message.header;
    std::string out;
    // The number and title are cut to 36 bytes, so the date starts at column 36 and has 20 bytes
    // before "Message #" at column 56.
    out += fitted(fitted("Area # " + message.areaNumber + "  " + message.areaTitle, kAreaWidth) + h.date(),
                  kLineWidth) +
           "Message # " + std::to_string(message.number);
    out += kLineEnd;
    out += "From    : " + h.from();
    out += kLineEnd;
    out += fitted("To      : " + h.to(), kLineWidth);
    if (h.flags() & bluewave::fti_flag::kPrivate)
        out += "PVT";
    if (h.flags() & bluewave::fti_flag::kReceived)
        out += "  RCVD";
    out += kLineEnd;
    out += "Subj    : " + h.subject();
    out += kLineEnd;
    out += kLineEnd;
    out += message.text;
    out += kLineEnd;
    out += std::string(kRuleWidth, '-');
    out += kLineEnd;
    return out;
}

ExportedMessage shownMessage(const bluewave::CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    ExportedMessage message;
    message.areaNumber = pos.areaInfo.areaNumber();
    message.areaTitle = pos.areaInfo.title();
    message.header = pos.header;
    // A reply shows the number in its own header; a packet message takes the document's full
    // number.
    message.number = pos.repliesList ? pos.header.msgNumber() : doc.fullMessageNumber();
    message.text = doc.messageText();
    return message;
}

std::string messagesExportText(const bluewave::CTarveloDoc& doc,
                               std::span<const std::uint32_t> offsets)
{
    const docfile::Fd fti = docfile::openRead(doc.packetFile(".FTI"));
    const docfile::Fd texts = openMessageTexts(doc);
    const docfile::Fd qwkMessages = openQwkMessages(doc);
    const AreaOfOffset areaOf(doc);
    std::string out;
    for (const std::uint32_t offset : offsets) {
        ExportedMessage message;
        message.header = FtiRecord::fromBytes(docfile::bytesOf(docfile::readAt(fti, offset, FtiRecord::kSize)));
        message.header.terminateTexts();
        const bluewave::InfArea area = areaOf(offset);
        message.areaNumber = area.areaNumber();
        message.areaTitle = area.title();
        message.number = messageNumber(message.header, qwkMessages);
        message.text = displayTextOf(packetText(doc, texts, message.header));
        out += messageExportText(message);
    }
    return out;
}

std::string exportFileName(const bluewave::CTarveloDoc& doc)
{
    return doc.position().area.areaNumber() + ".TXT";
}

} // namespace tarvelo::reading
