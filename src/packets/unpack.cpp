/*
 * Takes a packet from its archive file to a locked temporary directory holding its files. The
 * order is fixed: directory and lock, archive type, templates, then the archiver, since each step
 * fills the part of CurrentPacket that later ones use. startUnpack does this ahead of time and
 * parks the result in an EarlyUnpack, which unpack either takes over or drops. Both routes end in
 * afterExtract, which decides whether the directory survives.
 */
#include "packets/unpack.h"

#include <optional>

#include "packets/archiver.h"
#include "packets/messages.h"
#include "packets/temp_dirs.h"
#include "platform/temp_names.h"

namespace tarvelo::packets {

namespace fs = std::filesystem;

namespace {

// The path is cleared so current does not go on naming a removed directory; the templates and
// archive type stay.
void discardDirectory(CurrentPacket& current)
{
    current.lock.reset();
    platform::removeTree(current.tempDirectory);
    current.tempDirectory.clear();
}

// What the outcome of the archiver's run leaves, told.
UnpackResult afterExtract(const ExtractOutcome& outcome, const fs::path& packet,
                          platform::Prompter& prompter, CurrentPacket& current)
{
    switch (outcome.run) {
    case ArchiverRun::NotFound:
        discardDirectory(current);
        return UnpackResult::ArchiverNotFound;
    case ArchiverRun::Busy: // checked before; the wait cannot start one
        discardDirectory(current);
        return UnpackResult::Busy;
    // Directory and lock are kept here, because archiverWasRun counts this result as run and the
    // document goes on to open the directory.
    case ArchiverRun::NotStarted:
        return UnpackResult::ArchiverNotStarted;
    case ArchiverRun::Failed:
        // The text has to be built before discardDirectory, which clears the tempDirectory that
        // failureText is given.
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

// A fresh locked packet directory under root, or nothing.
bool makePacketDirectory(const fs::path& root, CurrentPacket& current)
{
    auto dir = root.empty() ? std::nullopt : platform::makeTempDirectory(root, kPacketDirTemplate);
    if (dir)
        current.lock = platform::DirectoryLock::acquire(*dir);
    // A directory that could not be locked is removed again at once, as nothing would keep another
    // instance's sweep off it. tempDirectory is set only after both steps succeed.
    if (!dir || !current.lock) {
        if (dir)
            platform::removeTree(*dir);
        return false;
    }
    current.tempDirectory = *dir;
    return true;
}

} // namespace

EarlyUnpack::EarlyUnpack(fs::path packet, CurrentPacket current, std::unique_ptr<StartedExtract> extract)
    : packet_(std::move(packet)), current_(std::move(current)), extract_(std::move(extract))
{
}

EarlyUnpack::~EarlyUnpack()
{
    // A null extract_ means unpack has taken the work over, and the directory now belongs to its
    // caller's CurrentPacket.
    if (!extract_)
        return;
    extract_.reset(); // kills the archiver before its directory goes
    discardDirectory(current_);
}

std::unique_ptr<EarlyUnpack> startUnpack(const fs::path& packet, const settings::Store& store)
{
    if (ArchiverSession::busy())
        return nullptr;
    CurrentPacket current;
    if (!makePacketDirectory(temporaryRoot(store), current))
        return nullptr;
    current.archiveType = detectArchiveType(packet);
    const ArchiverCommands commands = selectCommands(current.archiveType, store);
    current.openCommand = commands.open;
    current.closeCommand = commands.close;
    // A null extract stands for both an unknown type and an archiver that did not start; either
    // way the directory is discarded and unpack begins afresh.
    auto extract = current.archiveType == ArchiveType::Unknown
                       ? nullptr
                       : startExtract(current.openCommand, packet, current.tempDirectory,
                                      unpackLimit(store, current.tempDirectory));
    if (!extract) {
        discardDirectory(current);
        return nullptr;
    }
    return std::make_unique<EarlyUnpack>(packet, std::move(current), std::move(extract));
}

UnpackResult unpack(const fs::path& packet, const settings::Store& store,
                    platform::Prompter& prompter, platform::Yield& yield,
                    CurrentPacket& current, std::unique_ptr<EarlyUnpack> early)
{
    // Tested before current is reset, so a Busy answer leaves it untouched. An early unpack passed
    // in is dropped on return.
    if (ArchiverSession::busy())
        return UnpackResult::Busy;
    // Paths are compared as written, not resolved: "./a.zip" and "a.zip" differ, so the early work
    // would be dropped and done again.
    if (early && early->packet_ == packet) {
        current = std::move(early->current_);
        // Must be moved out before early is reset; otherwise the destructor would kill the
        // archiver and remove the directory being waited for.
        const std::unique_ptr<StartedExtract> extract = std::move(early->extract_);
        early.reset();
        return afterExtract(finishExtract(*extract, yield), packet, prompter, current);
    }
    // Ends another packet's archiver and removes its directory before this unpack makes its own.
    early.reset();
    current = CurrentPacket{};

    // An empty `Temp Dir` means the default root, never the packet's own
    // folder: that may be shared or read-only, and the sweep would not find it.
    const fs::path root = temporaryRoot(store);
    if (!makePacketDirectory(root, current)) {
        prompter.tell(text::cannotCreateTempDirectoryIn(root.string()), platform::Icon::Stop);
        return UnpackResult::NoTempDirectory;
    }

    current.archiveType = detectArchiveType(packet);
    if (current.archiveType == ArchiveType::Unknown) {
        prompter.tell(std::string(text::UnknownCompressionType));
        current.lock.reset(); // the empty directory is the sweep's
        return UnpackResult::UnknownType;
    }

    const ArchiverCommands commands = selectCommands(current.archiveType, store);
    current.openCommand = commands.open;
    current.closeCommand = commands.close;

    // The limit is worked out only now because the free space is measured on the file system
    // holding the new directory.
    const ExtractOutcome outcome =
        extractChecked(current.openCommand, packet, current.tempDirectory,
                       unpackLimit(store, current.tempDirectory), prompter, yield);
    return afterExtract(outcome, packet, prompter, current);
}

} // namespace tarvelo::packets
