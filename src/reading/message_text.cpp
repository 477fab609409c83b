/*
 * Reads the text of a message from the packet and prepares it for display or for raw output. The
 * packet kind decides which file is opened and how a record's offset and length are used, so the
 * file handle and the record must come from the same document.
 */
#include "reading/message_text.h"

#include "bluewave/tarvelo_doc.h"
#include "bluewave/text_wrap.h"
#include "platform/files.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;

docfile::Fd openMessageTexts(const bluewave::CTarveloDoc& doc)
{
    if (doc.packetKind() == bluewave::PacketKind::BlueWave)
        return docfile::openRead(doc.packetFile(".DAT"));
    const auto messages = platform::findNoCase(doc.packetDirectory(), bluewave::kQwkMessagesName);
    return messages ? docfile::openRead(*messages) : docfile::Fd{};
}

std::string packetText(const bluewave::CTarveloDoc& doc, const docfile::Fd& texts,
                       const bluewave::FtiRecord& record)
{
    const std::uint64_t length = record.textLength();
    // The length counts the leading byte: offset 100 and length 10 read 9 bytes from 101. Lengths
    // 0 and 1 hold no text, and length - 1 would wrap for 0.
    if (doc.packetKind() == bluewave::PacketKind::BlueWave) {
        // The text starts after one leading byte that is not part of it.
        if (length <= 1)
            return {};
        return docfile::readAt(texts, std::uint64_t{record.textOffset()} + 1,
                               static_cast<std::size_t>(length - 1));
    }
    return doc.qwkText(record, docfile::readAt(texts, record.textOffset(), static_cast<std::size_t>(length)));
}

std::string displayTextOf(std::string_view packetText)
{
    return bluewave::wrapLines(bluewave::normalizeLineEnds(packetText));
}

std::string crLfLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // The LF of a pair is skipped, so CR LF gives one line end, while LF CR gives two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace tarvelo::reading
