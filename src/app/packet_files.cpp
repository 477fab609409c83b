/*
 * Checks and lists files in the mail folder for the packet dialogs, and builds an empty reply
 * packet from a board's .Inf copy. listBoards produces the texts a user can pick from, packetIdOf
 * cuts the packet id back out of such a text, and createNewReplyPacket turns an id into a locked
 * temporary directory holding four files. Mail paths come from the settings store, and the rename
 * functions only check and compose paths, leaving the rename to their caller.
 */
#include "app/packet_files.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "app/messages.h"
#include "bluewave/packet_files.h"
#include "packets/archiver.h"
#include "packets/messages.h"
#include "packets/temp_dirs.h"
#include "platform/cp437.h"
#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/temp_names.h"
#include "settings/keys.h"

namespace tarvelo::app {

namespace fs = std::filesystem;

int preselectedFilter(const settings::Store& store)
{
    const int n = store.get(settings::key::DefaultPacketFileDialog);
    // An out-of-range setting lands on the nearest filter: -1 gives 0 and 7 gives 3.
    return std::clamp(n, 0, 3);
}

fs::path mailFolder(const settings::Store& store)
{
    return fs::path(platform::withFolderSeparator(store.get(settings::key::DefaultMailPath)));
}

std::optional<fs::path> deleteFiles(const std::vector<fs::path>& files)
{
    for (const auto& file : files) {
        std::error_code ec;
        // remove() returns false without an error when the file does not exist, so a missing file
        // stops the loop too. Files earlier in the list are gone by then.
        if (!fs::remove(file, ec) || ec)
            return file;
    }
    return std::nullopt;
}

std::optional<std::string_view> renameRefusal(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // symlink_status looks at the name itself, not at what a link points to. A link is therefore
    // refused as a source, and below, a dangling link still counts as a taken target name.
    if (!fs::is_regular_file(fs::symlink_status(from, ec)))
        return text::FileNotFound;
    if (fs::exists(fs::symlink_status(to, ec)))
        return text::FileNameAlreadyExists;
    return std::nullopt;
}

fs::path renameSource(const fs::path& folder, std::string_view name)
{
    if (name.find(fs::path::preferred_separator) != std::string_view::npos)
        return fs::path(name);
    return folder / name;
}

std::vector<Board> listBoards(const fs::path& mail)
{
    std::vector<Board> boards;
    // An empty path cannot be searched as a folder, so "." stands in for it. The names found are
    // still joined to the empty path below, which leaves them relative to that same working
    // folder.
    for (const auto& name : platform::findEntries(mail.empty() ? fs::path(".") : mail, "*.Inf",
                                                  platform::EntryKind::File)) {
        const auto header = bluewave::readInfHeader(mail / name);
        if (!header)
            continue;
        boards.push_back({platform::cp437ToUtf8(header->systemName()), name});
    }
    // The tab sorts below printable characters, so "Ab" comes before "Abc" whatever their file
    // names are. Boards with equal system names fall in order of file name.
    std::stable_sort(boards.begin(), boards.end(), [](const Board& a, const Board& b) {
        return a.listText() < b.listText();
    });
    return boards;
}

std::string packetIdOf(std::string_view listText)
{
    const auto tab = listText.find('\t');
    if (tab == std::string_view::npos)
        return {};
    // "My Board\tHOME.Inf" gives "HOME". Without a dot, find returns npos and substr takes the
    // whole name.
    const std::string_view name = listText.substr(tab + 1);
    return std::string(name.substr(0, name.find('.')));
}

namespace {

bool writeEmpty(const fs::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out);
}

bool buildPacketDirectory(const fs::path& dir, std::string_view id, const bluewave::InfFile& board)
{
    std::vector<bluewave::MixRecord> mix(board.areas.size());
    for (std::size_t i = 0; i < board.areas.size(); ++i)
        mix[i].setAreaNumber(board.areas[i].areaNumber());
    const std::string base(id);
    // The chain stops at the first file that fails. Files already written stay behind here,
    // because the caller removes the whole directory on false.
    return bluewave::writeInf(dir / (base + ".Inf"), board.header, board.areas)
        && bluewave::writeMix(dir / (base + ".Mix"), mix)
        && writeEmpty(dir / (base + ".Fti")) && writeEmpty(dir / (base + ".Dat"));
}

} // namespace

std::optional<NewReplyPacket> createNewReplyPacket(const fs::path& mail, std::string_view packetId,
                                                   const settings::Store& store,
                                                   platform::Prompter& prompter)
{
    // The id becomes part of several file names, so it is checked before a path is built from it.
    if (packetId.empty() || !platform::isPlainFileName(packetId))
        return std::nullopt;
    const auto board = bluewave::readInf(mail / (std::string(packetId) + ".Inf"));
    if (!board)
        return std::nullopt;

    NewReplyPacket made;
    made.packetId = std::string(packetId);
    made.header = board->header;
    const auto dir = platform::makeTempDirectory(packets::temporaryRoot(store),
                                                 packets::kPacketDirTemplate);
    if (dir)
        made.current.lock = platform::DirectoryLock::acquire(*dir);
    // A directory without a lock is of no use to the packet, so it is removed again before the
    // user is told. Both failures show the same message.
    if (!dir || !made.current.lock) {
        if (dir)
            platform::removeTree(*dir);
        prompter.tell(std::string(packets::text::CannotCreateTempDirectory), platform::Icon::Stop);
        return std::nullopt;
    }
    made.current.tempDirectory = *dir;
    if (!buildPacketDirectory(*dir, packetId, *board)) {
        // The lock is released first, so that it is not still held on a directory while that
        // directory is being removed.
        made.current.lock.reset();
        platform::removeTree(*dir);
        prompter.tell(std::string(text::CommandFailed), platform::Icon::Stop);
        return std::nullopt;
    }
    // The archive type comes from the board's own header, and the open and close commands both
    // follow from it.
    made.current.archiveType = static_cast<packets::ArchiveType>(board->header.archiveType());
    const auto commands = packets::selectCommands(made.current.archiveType, store);
    made.current.openCommand = commands.open;
    made.current.closeCommand = commands.close;
    return made;
}

} // namespace tarvelo::app
