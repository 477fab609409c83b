/*
 * Builds the new zip in a temporary file and renames it over the old archive. addToArchive looks
 * up the old archive, collects the sources and first tries packKeepingEntriesAsTheyAre. Without an
 * old archive, or when that returns false, a single libarchive writer takes the kept entries and
 * then the new files. This second route starts at the beginning of the same temporary file, so the
 * first must not write to it before returning false. Errors leave as exceptions, and destructors
 * then remove the temporary files.
 */
#include "pack.h"

#include "central_directory.h"
#include "disk_io.h"
#include "entry_rules.h"
#include "failure.h"
#include "messages.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tquz {
namespace {

// Compared literally as the last part of the argument; no other wildcard is expanded.
constexpr std::string_view kAllFiles = "*.*";

// entryName is the bare name stored in the zip, path is what gets opened. fromListing makes
// addSource refuse a symbolic link, while a file named on its own may be reached through one.
struct Source {
    std::string entryName;
    std::string path;
    bool fromListing = false;
};

// The temporary archive lives beside the old one so that rename() replaces it
// in one step; it is removed unless the run succeeds.
class TemporaryArchive {
public:
    explicit TemporaryArchive(const std::string& archivePath) : path_(archivePath + ".tquz-XXXXXX")
    {
        // mkstemp overwrites the six X characters in place, so they must stay last in the name;
        // path_ then holds the real name for rename and unlink.
        fd_ = mkstemp(path_.data());
        if (fd_ < 0)
            failErrno(archivePath, msg::kCannotMakeTemp, errno);
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;
    ~TemporaryArchive()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!committed_)
            unlink(path_.c_str());
    }
    int fd() const { return fd_; }

    // A full disk or a failing device may report only at fsync or close.
    void commit(const std::string& archivePath, mode_t mode)
    {
        // mkstemp creates the file readable and writable by its owner only, so the wanted mode is
        // set here. The flush comes before the rename, so that the old archive is not replaced by
        // data still waiting to be written.
        if (fchmod(fd_, mode) != 0 || diskCalls().fsync(fd_) != 0)
            failErrno(archivePath, msg::kCannotWriteArchive, errno);
        // fd_ becomes -1 before the result is looked at; otherwise the destructor would close the
        // descriptor a second time after a failed close.
        const int closed = diskCalls().close(std::exchange(fd_, -1));
        if (closed != 0)
            failErrno(archivePath, msg::kCannotWriteArchive, errno);
        if (diskCalls().rename(path_.c_str(), archivePath.c_str()) != 0)
            failErrno(archivePath, msg::kCannotReplace, errno);
        committed_ = true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// Gives what follows the last slash: "a/b.txt" becomes "b.txt", "b.txt" stays as it is, and "a/"
// gives an empty string, which collectSources rejects.
std::string plainName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> listedFolder(const std::string& files)
{
    if (files == kAllFiles)
        return std::string(".");
    const std::string suffix = "/" + std::string(kAllFiles);
    // The length test must come first, as the subtraction would wrap around for a name shorter
    // than the suffix.
    if (files.size() < suffix.size() || files.compare(files.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string dir = files.substr(0, files.size() - suffix.size());
    return dir.empty() ? std::string("/") : dir;
}

// Device and inode together identify a file whatever path led to it. Without an old archive
// nothing matches.
bool isSameFile(const struct stat& a, const std::optional<struct stat>& b)
{
    return b && a.st_dev == b->st_dev && a.st_ino == b->st_ino;
}

// On DOS "*.*" matches every name, with or without a dot; links and folders are left out.
std::vector<Source> listFolder(const std::string& dir, const std::optional<struct stat>& oldArchive)
{
    DIR* listing = opendir(dir.c_str());
    if (!listing)
        failErrno(dir, msg::kCannotListFolder, errno);
    std::vector<Source> sources;
    // listedFolder never returns an empty string, so back() is valid. The root keeps its single
    // slash.
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call because fstatat in the loop may set it.
    errno = 0;
    while (const dirent* item = readdir(listing)) {
        struct stat st {};
        // Skipping the old archive keeps it from being packed into itself when it lies in the
        // listed folder. A name that cannot be examined is passed over.
        if (fstatat(dirfd(listing), item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            !isSameFile(st, oldArchive))
            sources.push_back({item->d_name, prefix + item->d_name, true});
        errno = 0;
    }
    // Saved first, since closedir may change errno.
    const int listError = errno;
    closedir(listing);
    if (listError != 0)
        failErrno(dir, msg::kCannotListFolder, listError);
    // readdir promises no order; sorting makes the order of the new entries repeatable.
    std::ranges::sort(sources, {}, &Source::entryName);
    return sources;
}

std::vector<Source> collectSources(const std::string& files, const std::optional<struct stat>& oldArchive)
{
    if (const auto dir = listedFolder(files)) {
        auto sources = listFolder(*dir, oldArchive);
        if (sources.empty())
            fail(files, msg::kNothingToAdd);
        return sources;
    }
    const std::string name = plainName(files);
    if (name.empty())
        fail(files, msg::kNotARegularFile);
    // Existence and file type are not tested here; addSource does that on the opened file.
    return {{name, files, false}};
}

// A missing archive is a normal case and leads to a new one. Other stat errors stop the run, so an
// archive that cannot be examined is not taken for an absent one.
std::optional<struct stat> statOldArchive(const std::string& archivePath)
{
    struct stat st {};
    if (stat(archivePath.c_str(), &st) == 0)
        return st;
    if (errno != ENOENT)
        failErrno(archivePath, msg::kCannotOpenArchive, errno);
    return std::nullopt;
}

bool isReplaced(std::string_view entryName, const std::vector<Source>& sources)
{
    return std::ranges::any_of(sources, [&](const Source& s) { return sameDosName(entryName, s.entryName); });
}

// Passes the current entry's data on in blocks of up to 64 KiB. The reader's and the writer's
// header calls for the entry must have come before.
void copyEntryData(archive* reader, archive* writer, const std::string& archivePath)
{
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0)
            fail(archivePath, msg::kCannotReadArchive, archiveError(reader));
        if (archive_write_data(writer, buffer.data(), static_cast<size_t>(got)) != got)
            fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));
    }
}

// For an old archive that is no plain zip: libarchive cannot copy compressed
// data as is, so kept entries are deflated again.
void copyKeptEntries(const std::string& archivePath, const std::vector<Source>& sources, archive* writer)
{
    ReadHandle reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK)
        fail(archivePath, msg::kCannotOpenArchive, archiveError(reader.get()));
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return;
        // libarchive's codes get more negative with severity, so this lets a warning pass and
        // stops at a failed or fatal result.
        if (status < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotReadArchive, archiveError(reader.get()));
        const char* name = archive_entry_pathname(entry);
        // The unread data of a replaced entry needs no skipping by hand; the next header call does
        // it. An entry without a readable name matches no source and is kept.
        if (name && isReplaced(name, sources))
            continue;
        if (archive_write_header(writer, entry) < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));
        copyEntryData(reader.get(), writer, archivePath);
        if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));
    }
}

void addSource(const Source& source, archive* writer, const std::string& archivePath)
{
    // A listed name must still be a plain file when opened, never a link put there since.
    FileDescriptor file(open(source.path.c_str(), O_RDONLY | O_CLOEXEC | (source.fromListing ? O_NOFOLLOW : 0)));
    if (file.get() < 0)
        failErrno(source.path, msg::kCannotReadFile, errno);
    // Asking the open descriptor rather than the path means the file checked is the file read.
    struct stat st {};
    if (fstat(file.get(), &st) != 0)
        failErrno(source.path, msg::kCannotReadFile, errno);
    if (!S_ISREG(st.st_mode))
        fail(source.path, msg::kNotARegularFile);

    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname(entry.get(), source.entryName.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), st.st_mode & 0777);
    // The size goes into the header before any data is read, so the loop below must deliver
    // exactly this many bytes.
    archive_entry_set_size(entry.get(), st.st_size);
    archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN)
        fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));

    std::array<char, 64 * 1024> buffer{};
    off_t total = 0;
    for (;;) {
        const ssize_t got = read(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failErrno(source.path, msg::kCannotReadFile, errno);
        }
        if (got == 0)
            break;
        total += got;
        // Stops a growing file before the surplus block is written: with a size of 100 and reads
        // of 100 and 5, total reaches 105 and the run fails. A file that shrank is caught after
        // the loop.
        if (total > st.st_size)
            fail(source.path, msg::kFileChanged);
        if (archive_write_data(writer, buffer.data(), static_cast<size_t>(got)) != got)
            fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));
    }
    if (total != st.st_size)
        fail(source.path, msg::kFileChanged);
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN)
        fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));
}

void addSourcesAndClose(const std::vector<Source>& sources, archive* writer, const std::string& archivePath)
{
    for (const Source& source : sources)
        addSource(source, writer, archivePath);
    // Closing writes the zip's central directory, so a failure here means an unusable archive even
    // if each entry went through.
    if (archive_write_close(writer) != ARCHIVE_OK)
        fail(archivePath, msg::kCannotWriteArchive, archiveError(writer));
}

// libarchive's own fd output words every failed write as "Write error"; this one
// keeps the real error for the message and goes through the disk seam.
la_ssize_t writeToOutput(archive* writer, void* clientData, const void* data, size_t size)
{
    const int fd = *static_cast<int*>(clientData);
    if (const int err = writeAll(fd, data, size)) {
        archive_set_error(writer, err, "%s", std::strerror(err));
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

// The writer keeps the address of fd, not its value, so the caller's variable must outlive the
// writer.
WriteHandle openZipWriter(int& fd, const std::string& archivePath)
{
    WriteHandle writer(archive_write_new());
    // The tests run left to right and stop at the first failure, so the null check protects the
    // calls after it. A last block size of 1 keeps libarchive from padding the end of the output.
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(writer.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(writer.get(), 1) != ARCHIVE_OK ||
        archive_write_open2(writer.get(), &fd, nullptr, writeToOutput, nullptr, nullptr) != ARCHIVE_OK)
        fail(archivePath, msg::kCannotWriteArchive, writer ? archiveError(writer.get()) : std::string());
    return writer;
}

// --- Kept entries copied as they are -------------------------------------------
// Re-deflating every kept entry to put one small file back into a big packet
// took seconds; an entry's bytes (local header, data, descriptor) copied as
// they stand need only their directory record's offset changed.

// One entry's bytes in a zip, and its directory record.
struct RawEntry {
    // Offset of the local header in the zip the entry comes from; at + length is the first byte
    // after the entry.
    uint64_t at = 0;
    uint64_t length = 0;
    std::string record;
};

uint64_t fileSizeOf(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

// Every entry of a plain zip (no zip64, nothing before it, entries that do
// not overlap), in directory order; nothing where it is anything else.
std::optional<std::vector<std::pair<std::string, RawEntry>>> rawEntries(int fd)
{
    const uint64_t size = fileSizeOf(fd);
    auto directory = readZipDirectory(fd, size);
    if (!directory)
        return std::nullopt;
    std::vector<std::pair<std::string, RawEntry>> entries;
    for (size_t i = 0; i < directory->places.size(); ++i) {
        // places and records run in parallel: index i means the same entry in both.
        const ZipEntryPlace& place = directory->places[i];
        const auto end = entryEnd(fd, size, place);
        if (!end || *end > directory->start)
            return std::nullopt;
        entries.push_back({place.name, {place.localHeaderOffset, *end - place.localHeaderOffset,
                                        std::move(directory->records[i])}});
    }
    // Sorting pointers leaves entries itself in directory order. They stay valid because entries
    // no longer grows.
    std::vector<const RawEntry*> byPlace;
    for (const auto& [name, entry] : entries)
        byPlace.push_back(&entry);
    std::ranges::sort(byPlace, {}, &RawEntry::at);
    // Once sorted, comparing neighbours is enough. An entry at 0 with length 50 overlaps one at
    // 40, but not one at 50.
    for (size_t i = 1; i < byPlace.size(); ++i)
        if (byPlace[i - 1]->at + byPlace[i - 1]->length > byPlace[i]->at)
            return std::nullopt;
    return entries;
}

void copyRange(int from, uint64_t at, uint64_t length, int to, const std::string& archivePath)
{
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(length, 1 << 20)));
    while (length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
        // pread takes its own offset and leaves the descriptor's file position alone. It may
        // return less than asked, so the loop advances by got.
        const ssize_t got = pread(from, buffer.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failErrno(archivePath, msg::kCannotReadArchive, errno);
        // Without this stop, a file shorter than expected would keep the loop running forever, as
        // length would no longer shrink.
        if (got == 0)
            fail(archivePath, msg::kCannotReadArchive, "unexpected end of file");
        if (const int err = writeAll(to, buffer.data(), static_cast<size_t>(got)))
            failErrno(archivePath, msg::kCannotWriteArchive, err);
        at += static_cast<uint64_t>(got);
        length -= static_cast<uint64_t>(got);
    }
}

// Writes the kept entries of the old archive as they are and then the new
// files, deflated by libarchive into a zip of their own and copied over the
// same way. False, with nothing written, where the old archive is not a plain
// zip or the result would need zip64: the caller then does it all through
// libarchive.
bool packKeepingEntriesAsTheyAre(const std::string& archivePath, const std::vector<Source>& sources, int out)
{
    // An archive that cannot be opened is left to copyKeptEntries, which reports the error.
    const FileDescriptor old(open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (old.get() < 0)
        return false;
    auto oldEntries = rawEntries(old.get());
    if (!oldEntries)
        return false;

    // Never committed, so its destructor removes it on every way out.
    TemporaryArchive added(archivePath);
    {
        int fd = added.fd();
        WriteHandle writer = openZipWriter(fd, archivePath);
        addSourcesAndClose(sources, writer.get(), archivePath);
    }
    auto addedEntries = rawEntries(added.fd());
    if (!addedEntries)
        return false;

    // entry points into oldEntries or addedEntries, which must stay in place until the last record
    // has been used.
    struct Piece {
        int from;
        RawEntry* entry;
    };
    std::vector<Piece> pieces;
    for (auto& [name, entry] : *oldEntries)
        if (!isReplaced(name, sources))
            pieces.push_back({old.get(), &entry});
    for (auto& [name, entry] : *addedEntries)
        pieces.push_back({added.fd(), &entry});
    uint64_t entriesSize = 0;
    uint64_t directorySize = 0;
    for (const Piece& piece : pieces) {
        entriesSize += piece.entry->length;
        directorySize += piece.entry->record.size();
    }
    // In a plain zip, 0xFFFFFFFF in a size or offset and 0xFFFF as the entry count point to zip64
    // values, so the limits lie one below. entriesSize is tested first, which keeps the
    // subtraction from wrapping around.
    constexpr uint64_t kLargestPlain = 0xFFFFFFFE;
    if (pieces.size() >= 0xFFFF || entriesSize > kLargestPlain || directorySize > kLargestPlain - entriesSize)
        return false;

    std::string directory;
    uint64_t at = 0;
    for (const Piece& piece : pieces) {
        copyRange(piece.from, piece.entry->at, piece.entry->length, out, archivePath);
        // Offsets count from the start of out: pieces of 100 and 40 bytes get 0 and 100, and the
        // directory then starts at 140. The limit checked above makes the cast to 32 bits
        // lossless.
        setLocalHeaderOffset(piece.entry->record, static_cast<uint32_t>(at));
        directory += piece.entry->record;
        at += piece.entry->length;
    }
    directory += endRecord(static_cast<uint16_t>(pieces.size()), static_cast<uint32_t>(directorySize),
                           static_cast<uint32_t>(at));
    if (const int err = writeAll(out, directory.data(), directory.size()))
        failErrno(archivePath, msg::kCannotWriteArchive, err);
    return true;
}

mode_t newArchiveMode(const std::optional<struct stat>& oldArchive)
{
    if (oldArchive)
        return oldArchive->st_mode & 0777;
    // umask can only be read by setting it, so the old value is put back at once. A mask of 022
    // gives mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void addToArchive(const std::string& archivePath, const std::string& files)
{
    const auto oldArchive = statOldArchive(archivePath);
    // Must run before the temporary file is created, or a listing of the same folder could pick
    // that file up as a source.
    const auto sources = collectSources(files, oldArchive);

    TemporaryArchive temporary(archivePath);
    if (oldArchive && packKeepingEntriesAsTheyAre(archivePath, sources, temporary.fd())) {
        temporary.commit(archivePath, newArchiveMode(oldArchive));
        return;
    }
    int fd = temporary.fd();
    WriteHandle writer = openZipWriter(fd, archivePath);
    if (oldArchive)
        copyKeptEntries(archivePath, sources, writer.get());
    addSourcesAndClose(sources, writer.get(), archivePath);
    // The writer goes before commit closes the descriptor it writes to.
    writer.reset();
    temporary.commit(archivePath, newArchiveMode(oldArchive));
}

}  // namespace tquz
