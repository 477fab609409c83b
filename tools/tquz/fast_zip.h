#pragma once

#include "central_directory.h"
#include "disk_io.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct archive_entry;

namespace tquz {

// Stored and deflated zip entries read straight from the archive and inflated
// with ISA-L, several times faster than libarchive's zlib. libarchive still
// decides what the entries are; this only supplies the bytes of the plain ones.
class FastZip {
public:
    // A reader that covers nothing when the file is no plain zip.
    explicit FastZip(const std::string& archivePath);
    FastZip(const FastZip&) = delete;
    FastZip& operator=(const FastZip&) = delete;
    ~FastZip();

    // Writes the entry's bytes to fd (an empty file) after checking their size and
    // CRC. False when the entry is not covered or its bytes do not check out; fd
    // may then hold some of them, and libarchive must do the entry and give its
    // verdict. A failing write or flush throws Failure naming shown.
    bool extract(archive_entry* entry, int fd, const std::string& shown);

private:
    struct Scratch;

    FileDescriptor archive_;
    uint64_t archiveSize_ = 0;
    std::vector<ZipEntryPlace> places_;
    // Names that occur once; an entry whose name repeats is left to libarchive.
    std::unordered_map<std::string, size_t> byName_;
    std::unique_ptr<Scratch> scratch_;
};

}  // namespace tquz
