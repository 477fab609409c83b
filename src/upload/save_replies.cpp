#include "upload/save_replies.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <system_error>

#include "packets/archive_type.h"
#include "packets/archiver.h"
#include "platform/dir_lock.h"
#include "platform/files.h"
#include "platform/temp_names.h"
#include "upload/messages.h"
#include "upload/qwk_replies.h"
#include "upload/upi_net.h"
#include "upload/upl_file.h"

namespace tarvelo::upload {

namespace fs = std::filesystem;

namespace {

// Kept apart from the sweep's "TQ*" names: ReplyPath may be the temp root.
constexpr std::string_view kPackFolderPrefix = ".tarvelo-pack-";
constexpr std::string_view kPackFolderTemplate = ".tarvelo-pack-XXXXXX";

// FAT keeps modification times in steps of two seconds.
constexpr std::int64_t kTimeSlack = 2;

bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string_view baseName(std::string_view entry)
{
    const auto cut = entry.find_last_of("/\\");
    return cut == std::string_view::npos ? entry : entry.substr(cut + 1);
}

// Whether the archive lists an entry of that name; nullopt when libarchive
// cannot read the format at all.
std::optional<bool> archiveHolds(const fs::path& archivePath, std::string_view name)
{
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                  &archive_read_free);
    if (!reader)
        return std::nullopt;
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 10240) != ARCHIVE_OK)
        return std::nullopt;
    archive_entry* entry = nullptr;
    bool listedAny = false;
    for (;;) {
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF)
            return false;
        if (r < ARCHIVE_WARN)
            return listedAny ? std::optional<bool>(false) : std::nullopt;
        listedAny = true;
        const char* path = archive_entry_pathname(entry);
        if (path && sameNoCase(baseName(path), name))
            return true;
        archive_read_data_skip(reader.get());
    }
}

bool packetWrittenBySave(const fs::path& archivePath, std::string_view expectedEntry,
                         std::int64_t saveStart)
{
    struct stat st{};
    if (::lstat(archivePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    if (static_cast<std::int64_t>(st.st_mtime) + kTimeSlack < saveStart)
        return false;
    const std::optional<bool> holds = archiveHolds(archivePath, expectedEntry);
    if (packets::detectArchiveType(archivePath) == packets::ArchiveType::Zip)
        return holds.value_or(false);
    // Formats libarchive cannot list are taken on size and time alone.
    return holds.value_or(true);
}

// Removes the private pack folder whatever happens.
// The folder a reply packet is built in, locked while it is used.
class PackFolder {
public:
    explicit PackFolder(std::optional<fs::path> path) : path_(std::move(path))
    {
        if (path_)
            lock_ = platform::DirectoryLock::acquire(*path_);
    }
    ~PackFolder()
    {
        lock_.reset();
        if (path_)
            platform::removeTree(*path_);
    }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;
    const std::optional<fs::path>& path() const { return path_; }

private:
    std::optional<fs::path> path_;
    std::unique_ptr<platform::DirectoryLock> lock_;
};

// A save cut off by a crash leaves its pack folder in the user's reply
// folder; the next save removes it, unless a running save holds it.
void removeStalePackFolders(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& dir = entry.path();
        const std::string name = dir.filename().string();
        if (name.size() != kPackFolderTemplate.size() || !name.starts_with(kPackFolderPrefix))
            continue;
        if (platform::isOwnDirectory(dir) && !platform::isDirectoryLockedByOther(dir))
            platform::removeTree(dir);
    }
}

fs::path absolutePath(const fs::path& path)
{
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    return ec ? path : abs;
}

struct PackPlan {
    std::string files;         // %d of the close template
    std::string expectedEntry; // the file the packet must hold
    std::string_view packetExtension;
};

// Writes the files the reply packet carries; false (the user told) when
// that fails.
std::optional<PackPlan> prepareFiles(const SaveRequest& request, const fs::path& replyDir,
                                     platform::Prompter& prompter)
{
    if (request.kind == PacketKind::BlueWave) {
        if (!writeUpiAndNet(replyDir, request.packetId, request.header, prompter,
                            request.localTime))
            return std::nullopt;
        const fs::path upl = replyDirFile(replyDir, request.packetId, ext::Upl);
        return PackPlan{packets::allFilesPattern(replyDir), upl.filename().string(),
                        ext::BlueWavePacket};
    }
    if (!writeQwkReplies(replyDir, request.packetId, prompter, request.localTime))
        return std::nullopt;
    const fs::path msg = replyDirFile(replyDir, request.packetId, ext::Msg);
    return PackPlan{msg.string(), msg.filename().string(), ext::QwkPacket};
}

bool packAndReplace(const SaveRequest& request, const PackPlan& plan, const fs::path& folder,
                    fs::path& packet, platform::Prompter& prompter, platform::Yield& yield)
{
    const std::string packetName = request.packetId + std::string(plan.packetExtension);
    // over the old packet under whatever spelling it has
    packet = platform::findNoCase(folder, packetName).value_or(folder / packetName);
    const auto notWritten = [&] {
        prompter.tell(text::cantWriteReplyPacket(packet.string()));
        return false;
    };

    removeStalePackFolders(folder);
    const PackFolder packFolder(platform::makeTempDirectory(folder, kPackFolderTemplate));
    if (!packFolder.path())
        return notWritten();
    const fs::path fresh = *packFolder.path() / packetName;

    const auto saveStart = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    // A packer that was not found or not started has been told already.
    if (packets::packFiles(request.closeTemplate, fresh, plan.files, prompter, yield) !=
        packets::ArchiverRun::Ran)
        return false;
    if (!packetWrittenBySave(fresh, plan.expectedEntry, saveStart))
        return notWritten();

    std::error_code ec;
    fs::rename(fresh, packet, ec);
    return !ec || notWritten();
}

} // namespace

bool hasRepliesToSave(const fs::path& replyDir, std::string_view packetId)
{
    return platform::fileExists(replyDirFile(replyDir, packetId, ext::Upl)) ||
           platform::fileExists(replyDirFile(replyDir, packetId, ext::Req));
}

SaveResult saveReplies(const SaveRequest& request, platform::Prompter& prompter,
                       platform::Yield& yield)
{
    SaveResult result;
    const fs::path replyDir = absolutePath(request.replyDir);
    const bool haveUpl =
        platform::fileExists(replyDirFile(replyDir, request.packetId, ext::Upl));
    const bool loneRequests =
        !haveUpl && request.kind == PacketKind::BlueWave &&
        platform::fileExists(replyDirFile(replyDir, request.packetId, ext::Req));
    if (!haveUpl && !loneRequests) {
        prompter.tell(std::string(text::NoRepliesToSave), platform::Icon::Stop);
        result.status = SaveStatus::NothingToSave;
        return result;
    }

    auto fail = [&] {
        if (request.tellFailure)
            prompter.tell(std::string(text::ErrorSavingReplies), platform::Icon::None,
                          request.packetId);
        result.status = SaveStatus::Failed;
        return result;
    };

    if (request.replyFolder.empty()) {
        prompter.tell(std::string(text::NoReplyDirDefined));
        return fail();
    }
    if (loneRequests && !ensureUplFile(replyDir, request.packetId, request.header))
        return fail();

    const auto plan = prepareFiles(request, replyDir, prompter);
    if (!plan)
        return fail();
    const fs::path folder = absolutePath(request.replyFolder);
    fs::path packet;
    if (!packAndReplace(request, *plan, folder, packet, prompter, yield))
        return fail();
    result.status = SaveStatus::Saved;
    result.packet = packet;
    return result;
}

} // namespace tarvelo::upload
