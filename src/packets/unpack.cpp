#include "packets/unpack.h"

#include <optional>

#include "packets/archiver.h"
#include "packets/messages.h"
#include "packets/temp_dirs.h"
#include "platform/temp_names.h"

namespace tarvelo::packets {

namespace fs = std::filesystem;

namespace {

void discardDirectory(CurrentPacket& current)
{
    current.lock.reset();
    platform::removeTree(current.tempDirectory);
    current.tempDirectory.clear();
}

} // namespace

UnpackResult unpack(const fs::path& packet, const settings::Store& store,
                    platform::Prompter& prompter, platform::Yield& yield,
                    CurrentPacket& current)
{
    if (ArchiverSession::busy())
        return UnpackResult::Busy;
    current = CurrentPacket{};

    // An empty `Temp Dir` means the default root, never the packet's own
    // folder: that may be shared or read-only, and the sweep would not find it.
    const fs::path root = temporaryRoot(store);
    auto dir = root.empty() ? std::nullopt
                            : platform::makeTempDirectory(root, kPacketDirTemplate);
    if (dir)
        current.lock = platform::DirectoryLock::acquire(*dir);
    if (!dir || !current.lock) {
        if (dir)
            platform::removeTree(*dir);
        prompter.tell(text::cannotCreateTempDirectoryIn(root.string()), platform::Icon::Stop);
        return UnpackResult::NoTempDirectory;
    }
    current.tempDirectory = *dir;

    current.archiveType = detectArchiveType(packet);
    if (current.archiveType == ArchiveType::Unknown) {
        prompter.tell(std::string(text::UnknownCompressionType));
        current.lock.reset(); // the empty directory is the sweep's
        return UnpackResult::UnknownType;
    }

    const ArchiverCommands commands = selectCommands(current.archiveType, store);
    current.openCommand = commands.open;
    current.closeCommand = commands.close;

    const ExtractOutcome outcome =
        extractChecked(current.openCommand, packet, current.tempDirectory,
                       unpackLimit(store, current.tempDirectory), prompter, yield);
    switch (outcome.run) {
    case ArchiverRun::NotFound:
        discardDirectory(current);
        return UnpackResult::ArchiverNotFound;
    case ArchiverRun::Busy: // checked above; the wait cannot start one
        discardDirectory(current);
        return UnpackResult::Busy;
    case ArchiverRun::NotStarted:
        return UnpackResult::ArchiverNotStarted;
    case ArchiverRun::Failed:
        prompter.tell(failureText(outcome, packet, current.tempDirectory) +
                          std::string(text::PacketLeftAsItIs) + archiverReport(outcome),
                      platform::Icon::Stop);
        discardDirectory(current);
        return UnpackResult::ArchiverFailed;
    case ArchiverRun::Cancelled:
        discardDirectory(current);
        return UnpackResult::Cancelled;
    case ArchiverRun::Ran:
        break;
    }
    return UnpackResult::Unpacked;
}

} // namespace tarvelo::packets
