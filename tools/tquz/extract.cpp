#include "extract.h"

#include "entry_rules.h"
#include "failure.h"
#include "messages.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

void ensureFolder(const std::string& dir)
{
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT)
            failErrno(dir, msg::kCannotMakeFolder, errno);
        // Mail is private: a folder we make for it is ours alone.
        if (mkdir(dir.c_str(), 0700) != 0)
            failErrno(dir, msg::kCannotMakeFolder, errno);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        fail(dir, msg::kNotAFolder);
}

WriteHandle openDiskWriter()
{
    WriteHandle writer(archive_write_disk_new());
    // UNLINK replaces a link that stands where a folder of an entry's path goes,
    // instead of failing; the SECURE flags back up our own checks.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_UNLINK |
                                       ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                       ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    return writer;
}

// The archive's own permission bits (setuid, world-writable) are not trusted.
void setPlainPermissions(archive_entry* entry)
{
    archive_entry_set_perm(entry, archive_entry_filetype(entry) == AE_IFDIR ? 0755 : 0644);
}

void copyEntryData(archive* reader, archive* writer, const std::string& archivePath)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotReadArchive, archiveError(reader));
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotExtract, archiveError(writer));
    }
}

void writeEveryEntry(const std::string& archivePath, const std::string& dir)
{
    ReadHandle reader = openReader(archivePath);
    // The disk writer takes relative names only; the archive is already open.
    if (chdir(dir.c_str()) != 0)
        failErrno(dir, msg::kCannotEnterFolder, errno);
    WriteHandle writer = openDiskWriter();
    archive_entry* entry = nullptr;
    while (nextEntry(reader.get(), &entry, archivePath)) {
        refuseIfUnsafe(entry, archivePath);
        setPlainPermissions(entry);
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotExtract, archiveError(writer.get()));
        if (archive_entry_filetype(entry) == AE_IFREG)
            copyEntryData(reader.get(), writer.get(), archivePath);
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            fail(archivePath, msg::kCannotExtract, archiveError(writer.get()));
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        fail(archivePath, msg::kCannotExtract, archiveError(writer.get()));
}

}  // namespace

void extractArchive(const std::string& archivePath, const std::string& dir)
{
    checkEveryEntry(archivePath);
    ensureFolder(dir);
    writeEveryEntry(archivePath, dir);
}

}  // namespace tquz
