/*
 * Picks the text for an external ANSI viewer, writes it into the packet directory and starts the
 * viewer on it. Each failing step returns early with its own outcome, so the viewer starts only
 * after a complete write.
 */
#include "read/ansi_handover.h"

#include "bluewave/doc_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "platform/process.h"
#include "reading/message_text.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;

std::string viewerText(const bluewave::CTarveloDoc& doc)
{
    const auto& pos = doc.position();
    // These cases have no packet message to read, so the document's displayed text is used.
    if (pos.repliesList || pos.area.total() == 0)
        return doc.messageText();
    return crLfLineEnds(packetText(doc, openMessageTexts(doc), pos.header));
}

AnsiHandover handOverToViewer(const std::filesystem::path& packetDir, std::string_view text,
                              std::string_view viewer)
{
    AnsiHandover result;
    std::vector<std::string> argv = platform::splitCommandWords(viewer);
    if (argv.empty())
        return result;

    // An earlier View.Ans in another spelling is the same file on DOS.
    result.file = platform::findNoCase(packetDir, kAnsiHandoverName)
                      .value_or(platform::joinPath(packetDir, kAnsiHandoverName));
    // The viewer starts in packetDir, where a relative path would be resolved a second time.
    if (!result.file.is_absolute())
        result.file = std::filesystem::absolute(result.file);
    docfile::Fd fd = docfile::createReplacing(result.file);
    bool written = fd.valid() && docfile::writeAll(fd, text) && docfile::writeAll(fd, "\r\n");
    // close() stands first so that it runs even after a failed write, and its own failure counts
    // too.
    written = fd.close() && written;
    if (!written) {
        result.outcome = AnsiHandover::Outcome::CannotWrite;
        return result;
    }

    argv.push_back(result.file.string());
    const platform::StartResult started = platform::startDetached(argv, packetDir);
    result.errorCode = started.errorCode;
    result.outcome = started.started() ? AnsiHandover::Outcome::Started
                                       : AnsiHandover::Outcome::StartFailed;
    return result;
}

} // namespace tarvelo::reading
