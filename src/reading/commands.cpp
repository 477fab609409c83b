/*
 * Works out how a reading command's menu item looks for a packet window, from the packet kind, the
 * window's position and the files on disk. commandState first offers the id to sortModeOfCommand
 * and only then goes through its own rules, so a sort id never reaches the second switch.
 */
#include "reading/commands.h"

#include "bluewave/doc_files.h"
#include "bluewave/packet_files.h"
#include "bluewave/tarvelo_doc.h"
#include "platform/files.h"
#include "reading/messages.h"
#include "reading/sorting.h"

namespace tarvelo::reading {

namespace docfile = bluewave::docfile;

namespace {

// A .UPL of exactly this size has a header and no replies, so moving replies asks for more than
// this.
constexpr std::uint64_t kUplHeader = 256;
constexpr std::string_view kQwkPersonalName = "Personal.ndx";

// A missing file counts as size 0, so one comparison covers both missing and empty.
std::uint64_t sizeOfFile(const std::filesystem::path& file)
{
    return docfile::regularFileSize(file).value_or(0);
}

CommandState enabledWhen(bool enabled)
{
    CommandState state;
    state.enabled = enabled;
    return state;
}

} // namespace

std::optional<int> sortModeOfCommand(int commandId)
{
    switch (commandId) {
    case command::kSortNumber:
        return kSortNumber;
    case command::kSortTo:
        return kSortTo;
    case command::kSortFrom:
        return kSortFrom;
    case command::kSortSubject:
        return kSortSubject;
    default:
        return std::nullopt;
    }
}

std::optional<CommandState> commandState(const bluewave::CTarveloDoc& doc, int commandId)
{
    const auto& pos = doc.position();
    const bool blueWave = doc.packetKind() == bluewave::PacketKind::BlueWave;
    // Sort commands stay enabled; only the one matching the window's mode is checked.
    if (const auto mode = sortModeOfCommand(commandId)) {
        CommandState state;
        state.checked = pos.sortMode == *mode;
        return state;
    }
    switch (commandId) {
    case command::kRequestFiles:
    case command::kOfflineConfig:
        return enabledWhen(blueWave);
    case command::kRebuildIndices:
        return enabledWhen(!blueWave);
    case command::kMessageEnter: {
        CommandState state;
        state.text = std::string(pos.repliesList ? text::EditMenuText : text::EnterMenuText);
        return state;
    }
    // Replying needs a status file with content, a window that is not on the replies list, and an
    // area with messages.
    case command::kMessageReply:
        return enabledWhen(sizeOfFile(doc.packetFile(".XTI")) > 0 && !pos.repliesList &&
                           pos.area.total() > 0);
    case command::kSaveReplies:
        return enabledWhen(platform::fileExists(doc.replyFile(".UPL")));
    case command::kMoveToReplies:
        return enabledWhen(sizeOfFile(doc.replyFile(".UPL")) > kUplHeader);
    case command::kReadPersonal:
        // Either index name is enough, whatever the packet kind.
        return enabledWhen(
            platform::findNoCase(doc.packetDirectory(), bluewave::kPersonalIdxName).has_value() ||
            platform::findNoCase(doc.packetDirectory(), kQwkPersonalName).has_value());
    default:
        return std::nullopt;
    }
}

} // namespace tarvelo::reading
