#include "upload/save_replies.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "bluewave/packet_readback.h"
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

bool packetWrittenBySave(const fs::path& archivePath, std::int64_t saveStart)
{
    struct stat st{};
    if (::lstat(archivePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    return static_cast<std::int64_t>(st.st_mtime) + kTimeSlack >= saveStart;
}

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

// The scratch folder the new packet is read back into, inside the pack folder.
constexpr std::string_view kCheckFolderTemplate = "CKXXXXXX";

struct PackPlan {
    std::string files; // %d of the close template
    std::vector<bluewave::readback::ExpectedFile> expected; // what the packet must give back
    std::string_view packetExtension;
};

std::vector<bluewave::readback::ExpectedFile> filesOf(const fs::path& dir)
{
    std::vector<bluewave::readback::ExpectedFile> files;
    for (const std::string& name : bluewave::readback::regularFiles(dir))
        files.push_back({name, dir / name});
    return files;
}

// Writes the files the reply packet carries; false (the user told) when
// that fails.
std::optional<PackPlan> prepareFiles(const SaveRequest& request, const fs::path& replyDir,
                                     platform::Prompter& prompter)
{
    if (request.kind == PacketKind::BlueWave) {
        if (!writeUpiAndNet(replyDir, request.packetId, request.header, prompter,
                            request.localTime))
            return std::nullopt;
        return PackPlan{packets::allFilesPattern(replyDir), filesOf(replyDir),
                        ext::BlueWavePacket};
    }
    if (!writeQwkReplies(replyDir, request.packetId, prompter, request.localTime))
        return std::nullopt;
    const fs::path msg = replyDirFile(replyDir, request.packetId, ext::Msg);
    return PackPlan{msg.string(), {{msg.filename().string(), msg}}, ext::QwkPacket};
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
    if (!packetWrittenBySave(fresh, saveStart))
        return notWritten();
    // A packer may end well and still leave a packet cut short or without
    // every reply; only what the open template gives back counts.
    std::unique_ptr<bluewave::readback::ScratchFolder> check;
    switch (bluewave::readback::unpackToScratch(request.openTemplate, fresh, *packFolder.path(),
                                                kCheckFolderTemplate, prompter, yield, check)) {
    case bluewave::readback::Unpacked::Told:
        return false;
    case bluewave::readback::Unpacked::Failed:
        return notWritten();
    case bluewave::readback::Unpacked::Yes:
        if (!bluewave::readback::holdsFiles(check->path(), plan.expected, true))
            return notWritten();
        break;
    }
    check.reset();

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
