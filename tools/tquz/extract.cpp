#include "extract.h"

#include "disk_io.h"
#include "entry_rules.h"
#include "failure.h"
#include "fast_zip.h"
#include "messages.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tquz {
namespace {

// Packets come as zip; the reader's LHA template starts tquz too.
ReadHandle openReader(const std::string& archivePath)
{
    ReadHandle reader(archive_read_new());
    if (!reader)
        fail(archivePath, msg::kCannotOpenArchive);
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_lha(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        fail(archivePath, msg::kCannotOpenArchive, archiveError(reader.get()));
    return reader;
}

// ARCHIVE_WARN only reports names that do not convert to the locale; the bytes are kept.
bool nextEntry(archive* reader, archive_entry** entry, const std::string& archivePath)
{
    const int status = archive_read_next_header(reader, entry);
    if (status == ARCHIVE_EOF)
        return false;
    if (status < ARCHIVE_WARN)
        fail(archivePath, msg::kCannotReadArchive, archiveError(reader));
    return true;
}

void refuseIfUnsafe(archive_entry* entry, const std::string& archivePath)
{
    if (const auto reason = unsafeEntryReason(entry)) {
        const char* name = archive_entry_pathname(entry);
        std::string detail = "\"";
        detail += name ? name : "";
        detail += "\": ";
        detail += *reason;
        detail += "; ";
        detail += msg::kNothingExtracted;
        fail(archivePath, msg::kRefusedEntry, detail);
    }
}

void checkEveryEntry(const std::string& archivePath)
{
    ReadHandle reader = openReader(archivePath);
    archive_entry* entry = nullptr;
    while (nextEntry(reader.get(), &entry, archivePath))
        refuseIfUnsafe(entry, archivePath);
}

// Returns whether this run made the folder.
bool ensureFolder(const std::string& dir)
{
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT)
            failErrno(dir, msg::kCannotMakeFolder, errno);
        // Mail is private: a folder we make for it is ours alone.
        if (mkdir(dir.c_str(), 0700) != 0)
            failErrno(dir, msg::kCannotMakeFolder, errno);
        return true;
    }
    if (!S_ISDIR(st.st_mode))
        fail(dir, msg::kNotAFolder);
    return false;
}

// What this run made under DIR. A failed run takes it all away again: the reader
// must never find a half-written (zero-filled) file and take it for mail.
class MadeByThisRun {
public:
    explicit MadeByThisRun(int rootFd) : rootFd_(rootFd) {}
    MadeByThisRun(const MadeByThisRun&) = delete;
    MadeByThisRun& operator=(const MadeByThisRun&) = delete;
    ~MadeByThisRun()
    {
        if (kept_)
            return;
        for (const auto& file : files_)
            unlinkat(rootFd_, file.c_str(), 0);
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
            unlinkat(rootFd_, folder->c_str(), AT_REMOVEDIR);
    }
    void addFile(const std::string& path) { files_.push_back(path); }
    void addFolder(const std::string& path) { folders_.push_back(path); }
    void keep() { kept_ = true; }

private:
    int rootFd_;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
    bool kept_ = false;
};

// An entry's place under DIR: its path split into names, and how messages show it.
struct Target {
    std::vector<std::string> names;
    std::string relative;
    std::string shown;
};

Target targetOf(archive_entry* entry, const std::string& dir)
{
    Target target;
    std::string_view path(archive_entry_pathname(entry));
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".")
            target.names.emplace_back(name);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    for (const auto& name : target.names)
        target.relative += (target.relative.empty() ? "" : "/") + name;
    target.shown = dir + (dir.ends_with('/') ? "" : "/") + target.relative;
    return target;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// A link or a file standing where a folder goes is replaced, never followed.
FileDescriptor enterFolder(int parentFd, const std::string& name, const std::string& relative,
                           const std::string& shown, MadeByThisRun& made)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    FileDescriptor folder(openat(parentFd, name.c_str(), kFlags));
    if (folder.get() >= 0)
        return folder;
    if (errno != ENOENT) {
        if (errno != ELOOP && errno != ENOTDIR)
            failErrno(shown, msg::kCannotMakeFolder, errno);
        if (unlinkat(parentFd, name.c_str(), 0) != 0)
            failErrno(shown, msg::kCannotMakeFolder, errno);
    }
    if (mkdirat(parentFd, name.c_str(), 0755) != 0)
        failErrno(shown, msg::kCannotMakeFolder, errno);
    made.addFolder(relative);
    FileDescriptor madeFolder(openat(parentFd, name.c_str(), kFlags));
    if (madeFolder.get() < 0)
        failErrno(shown, msg::kCannotMakeFolder, errno);
    return madeFolder;
}

// Opens the folder that holds the target's last name (or the target itself), making what is missing.
FileDescriptor openFolders(int rootFd, const Target& target, size_t count, const std::string& dir,
                           MadeByThisRun& made)
{
    FileDescriptor folder(dup(rootFd));
    if (folder.get() < 0)
        failErrno(dir, msg::kCannotEnterFolder, errno);
    std::string relative;
    for (size_t i = 0; i < count; ++i) {
        relative = joined(relative, target.names[i]);
        folder = enterFolder(folder.get(), target.names[i], relative, target.shown, made);
    }
    return folder;
}

// Old files are unlinked, not overwritten: one may be a hard link to a file outside DIR.
FileDescriptor createFile(int folderFd, const std::string& name, const std::string& shown)
{
    if (unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        if (errno != EISDIR || unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0)
            failErrno(shown, msg::kCannotExtract, errno);
    }
    FileDescriptor file(openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.get() < 0)
        failErrno(shown, msg::kCannotExtract, errno);
    return file;
}

void copyEntryData(archive* reader, int fd, const std::string& archivePath, const std::string& shown)
{
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0)
            fail(archivePath, msg::kCannotReadArchive, archiveError(reader));
        writeAllOrFail(fd, buffer.data(), static_cast<size_t>(got), shown, msg::kCannotWriteFile);
    }
}

std::optional<std::array<timespec, 2>> entryTimes(archive_entry* entry)
{
    if (!archive_entry_mtime_is_set(entry))
        return std::nullopt;
    const timespec mtime{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
    const timespec atime = archive_entry_atime_is_set(entry)
                               ? timespec{archive_entry_atime(entry), archive_entry_atime_nsec(entry)}
                               : mtime;
    return std::array<timespec, 2>{atime, mtime};
}

// The data counts as written only once fsync and close have said so: a full disk
// or a failing device may report only there.
void finishFile(FileDescriptor file, const std::string& shown)
{
    if (diskCalls().fsync(file.get()) != 0)
        failErrno(shown, msg::kCannotWriteFile, errno);
    if (diskCalls().close(file.release()) != 0)
        failErrno(shown, msg::kCannotWriteFile, errno);
}

// Written files whose fsync waits, in the order they were written. One fsync right
// after each file made the journal commit once a file; with every file's writeback
// started first, the first fsync commits for all of them, and the others are left
// only the disk's cache flush.
class FilesToFinish {
public:
    void add(FileDescriptor file, std::string shown)
    {
        // Only a hint to the kernel: fsync still reports any error.
        sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        pending_.emplace_back(std::move(file), std::move(shown));
        if (pending_.size() >= kMostPending)
            finishAll();
    }
    void finishAll()
    {
        for (auto& [file, shown] : pending_)
            finishFile(std::move(file), shown);
        pending_.clear();
    }

private:
    // Far below any limit on open descriptors.
    static constexpr size_t kMostPending = 64;
    std::vector<std::pair<FileDescriptor, std::string>> pending_;
};

// What the fast path wrote goes: libarchive does the file again from its first byte.
void startOver(int fd, const std::string& shown)
{
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        failErrno(shown, msg::kCannotWriteFile, errno);
}

// libarchive reads what the fast path does not cover, and any entry whose bytes
// the fast path finds wrong: a damaged entry then fails with libarchive's message.
void writeEntryData(archive* reader, archive_entry* entry, FastZip* fast, int fd,
                    const std::string& archivePath, const std::string& shown)
{
    if (fast && fast->extract(entry, fd, shown))
        return;
    if (fast)
        startOver(fd, shown);
    copyEntryData(reader, fd, archivePath, shown);
}

void extractFile(archive* reader, archive_entry* entry, FastZip* fast, int rootFd, const Target& target,
                 const std::string& archivePath, const std::string& dir, MadeByThisRun& made,
                 FilesToFinish& toFinish)
{
    FileDescriptor folder = openFolders(rootFd, target, target.names.size() - 1, dir, made);
    FileDescriptor file = createFile(folder.get(), target.names.back(), target.shown);
    made.addFile(target.relative);
    writeEntryData(reader, entry, fast, file.get(), archivePath, target.shown);
    // A time that cannot be set leaves the mail intact, so it is no failure.
    if (const auto times = entryTimes(entry))
        futimens(file.get(), times->data());
    toFinish.add(std::move(file), target.shown);
}

void writeEveryEntry(const std::string& archivePath, const std::string& dir, EntryData entryData)
{
    ReadHandle reader = openReader(archivePath);
    std::optional<FastZip> fast;
    if (entryData == EntryData::Fast)
        fast.emplace(archivePath);
    FileDescriptor root(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        failErrno(dir, msg::kCannotEnterFolder, errno);
    MadeByThisRun made(root.get());
    FilesToFinish toFinish;
    // Folder times are set last: extracting into a folder changes its time.
    std::vector<std::pair<std::string, std::array<timespec, 2>>> folderTimes;
    archive_entry* entry = nullptr;
    while (nextEntry(reader.get(), &entry, archivePath)) {
        refuseIfUnsafe(entry, archivePath);
        const Target target = targetOf(entry, dir);
        if (target.names.empty())
            continue;
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            openFolders(root.get(), target, target.names.size(), dir, made);
            if (const auto times = entryTimes(entry))
                folderTimes.emplace_back(target.relative, *times);
        } else {
            extractFile(reader.get(), entry, fast ? &*fast : nullptr, root.get(), target, archivePath, dir, made,
                        toFinish);
        }
    }
    toFinish.finishAll();
    for (const auto& [relative, times] : folderTimes)
        utimensat(root.get(), relative.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
    made.keep();
}

}  // namespace

void extractArchive(const std::string& archivePath, const std::string& dir, EntryData entryData)
{
    checkEveryEntry(archivePath);
    const bool madeFolder = ensureFolder(dir);
    try {
        writeEveryEntry(archivePath, dir, entryData);
    } catch (...) {
        if (madeFolder)
            rmdir(dir.c_str());
        throw;
    }
}

}  // namespace tquz
