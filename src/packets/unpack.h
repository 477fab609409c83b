#pragma once
// Unpacking a packet into a fresh packet directory.

#include <filesystem>
#include <memory>
#include <string>

#include "packets/archive_type.h"
#include "platform/dir_lock.h"
#include "platform/prompter.h"
#include "settings/settings.h"

namespace tarvelo::packets {

// What the last unpack (or File New) leaves for the packet document that is
// opened next. The application owns one; the document moves it into itself,
// lock included, so the directory is never unheld between the two.
struct CurrentPacket {
    std::string openCommand;  // templates as read from `Packers`
    std::string closeCommand;
    std::filesystem::path tempDirectory;
    ArchiveType archiveType = ArchiveType::Unknown;
    std::unique_ptr<platform::DirectoryLock> lock; // on tempDirectory
};

enum class UnpackResult {
    Unpacked,           // the archiver ran; the document checks the files
    ArchiverNotStarted, // told; the directory stays for the document to find empty
    Busy,               // another archiver is running; nothing done, nothing told
    NoTempDirectory,    // told
    UnknownType,        // told; the empty directory is left to the sweep
    ArchiverNotFound,   // told; the directory is removed
    ArchiverFailed,     // told: it failed, was stopped at the limit, the packet
                        // holds more than the limit, or a file came out short;
                        // the directory is removed, the packet left as it is
    Cancelled,          // the user stopped the archiver; nothing told, the
                        // directory is removed, the packet left as it is
};

// The old unpack answered TRUE for these two, and the document's open then
// decided by the files it found.
constexpr bool archiverWasRun(UnpackResult result)
{
    return result == UnpackResult::Unpacked || result == UnpackResult::ArchiverNotStarted;
}

class StartedExtract;

// An unpack begun before the program can wait for it: the packet named on
// the command line unpacks while the window is made. Dropped without being
// taken by unpack, its archiver is killed and its directory removed.
class EarlyUnpack {
public:
    EarlyUnpack(std::filesystem::path packet, CurrentPacket current,
                std::unique_ptr<StartedExtract> extract);
    ~EarlyUnpack();
    EarlyUnpack(const EarlyUnpack&) = delete;
    EarlyUnpack& operator=(const EarlyUnpack&) = delete;

    const std::filesystem::path& packet() const { return packet_; }

private:
    friend UnpackResult unpack(const std::filesystem::path&, const settings::Store&,
                               platform::Prompter&, platform::Yield&, CurrentPacket&,
                               std::unique_ptr<EarlyUnpack>);
    std::filesystem::path packet_;
    CurrentPacket current_;
    std::unique_ptr<StartedExtract> extract_;
};

// The steps of unpack up to the archiver's start, telling nothing: nothing
// when a step fails or another archiver runs, and unpack, run later, does
// them again and tells why.
std::unique_ptr<EarlyUnpack> startUnpack(const std::filesystem::path& packet,
                                         const settings::Store& store);

// Makes a TQXXXXXX directory under the temporary root, detects the archive
// type, reads its templates and runs the open command into the directory.
// current is reset first and then filled as far as the steps got. An early
// unpack of the same packet is taken over and waited for instead; one of
// another packet is dropped.
UnpackResult unpack(const std::filesystem::path& packet, const settings::Store& store,
                    platform::Prompter& prompter, platform::Yield& yield,
                    CurrentPacket& current, std::unique_ptr<EarlyUnpack> early = nullptr);

} // namespace tarvelo::packets
