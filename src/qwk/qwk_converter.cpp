/*
 * Connects the packet document to the free functions that convert, import and rebuild. Each call
 * gathers the directory and services into a setup, runs the work, and copies the packet id and
 * personal count back only after a successful conversion. The reply import reads the packet id
 * from the document, so it has to be set by then.
 */
#include "qwk/qwk_converter.h"

#include "bluewave/tarvelo_doc.h"
#include "qwk/messages.h"
#include "qwk/reply_import.h"

namespace tarvelo::qwk {

QwkConverter::QwkConverter(const settings::Store& store, platform::Prompter& prompter, platform::Yield& yield,
                           Progress& progress)
    : store_(store), prompter_(prompter), yield_(yield), progress_(progress)
{
}

ConversionSetup QwkConverter::setupFor(const bluewave::CTarveloDoc& doc) const
{
    return {doc.packetDirectory(), store_, prompter_, yield_, progress_};
}

bool QwkConverter::convert(bluewave::CTarveloDoc& doc)
{
    ProgressShown shown(progress_);
    progress_.setUpperText(text::ConvertingQwk);
    const ConversionResult result = convertQwkPacket(setupFor(doc));
    // A failed conversion leaves the document untouched; the progress window closes on either
    // return through the destructor of shown.
    if (!result.converted)
        return false;
    doc.setPacketId(result.packetId);
    doc.setPersonalCount(result.personalCount);
    if (result.indexRebuilt)
        doc.setIndexesRebuilt();
    return true;
}

bool QwkConverter::importReplyPacket(bluewave::CTarveloDoc& doc, const std::filesystem::path& repPacket)
{
    // Passing kAsk makes the question unconditional, whatever handling the store holds.
    const ReplyImportResult result =
        takeOverReplyPacket(repPacket, doc.replyDirectory(), doc.packetId(), doc.infHeader(),
                            reply_handling::kAsk, store_, prompter_, yield_);
    return result.outcome == ReplyImport::Imported;
}

RebuildCommandResult QwkConverter::rebuildIndices(bluewave::CTarveloDoc& doc)
{
    const bluewave::InfHeader& inf = doc.infHeader();
    RebuildCommandResult result = qwk::rebuildIndices(setupFor(doc), inf.loginName(), inf.aliasName());
    if (result.conversion.converted) {
        doc.setPacketId(result.conversion.packetId);
        doc.setPersonalCount(result.conversion.personalCount);
        doc.setIndexesRebuilt();
    }
    return result;
}

} // namespace tarvelo::qwk
