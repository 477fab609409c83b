/*
 * Reads a zip file's central directory straight from a file descriptor and finds where an entry's
 * bytes lie. readZipDirectory locates the end record at the tail, loads the directory it points to
 * and parses the headers one after another, keeping both parsed places and raw records.
 * entryDataOffset and entryEnd then take one such place and check it against the local header
 * before giving an offset. Zip64, several disks or records that disagree yield nullopt.
 * setLocalHeaderOffset and endRecord produce the same layouts for writing.
 */
#include "central_directory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <unistd.h>

namespace tquz {
namespace {

// Little-endian fields of a record already read into memory; a field past the
// end reads as absent, never beyond the bytes.
class LeBytes {
public:
    explicit LeBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    // Compares by subtraction, since offset + width could wrap for huge values. u16 and u32 do no
    // such check, so callers must call has first or read from a buffer of known size.
    bool has(size_t offset, size_t width) const { return offset <= bytes_.size() && width <= bytes_.size() - offset; }
    uint16_t u16(size_t offset) const
    {
        const uint16_t lo = bytes_[offset];
        const uint16_t hi = bytes_[offset + 1];
        return static_cast<uint16_t>(lo | hi << 8);
    }
    uint32_t u32(size_t offset) const
    {
        // Bytes are widened to unsigned 32 bits first; a byte of 0x80 or more shifted by 24 as a
        // plain int would reach the sign bit.
        const uint32_t b0 = bytes_[offset], b1 = bytes_[offset + 1], b2 = bytes_[offset + 2], b3 = bytes_[offset + 3];
        return b0 | b1 << 8 | b2 << 16 | b3 << 24;
    }
    std::span<const unsigned char> bytes() const { return bytes_; }

private:
    std::span<const unsigned char> bytes_;
};

bool readExactly(int fd, uint64_t offset, std::span<unsigned char> into)
{
    size_t done = 0;
    while (done < into.size()) {
        // pread takes its own position and leaves the descriptor's file offset alone. It may
        // return fewer bytes than asked, hence the loop; 0 means end of file and counts as
        // failure.
        const ssize_t got = pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// A 32-bit field at its ceiling means the real value is in a zip64 record.
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64Count = 0xFFFF;

// End of central directory record, 22 bytes, then the comment
//  +0  signature        4  "PK\5\6"
//  +4  this disk        2  u16
//  +6  directory disk   2  u16
//  +8  entries here     2  u16
// +10  entries in all   2  u16
// +12  directory size   4  u32
// +16  directory start  4  u32
// +20  comment length   2  u16
namespace end_record {
// Signatures are written as little-endian numbers, so the bytes 50 4B 05 06 read as 0x06054b50.
constexpr uint32_t kSignature = 0x06054b50;
constexpr size_t kThisDisk = 4, kDirectoryDisk = 6, kEntriesHere = 8, kEntries = 10, kDirectorySize = 12,
                 kDirectoryStart = 16, kCommentLength = 20;
constexpr size_t kSize = 22;
constexpr size_t kLongestComment = 0xFFFF;
}  // namespace end_record

// Central directory header, 46 bytes, then name, extra field, comment
//  +0  signature          4  "PK\1\2"
//  +8  flags              2  u16
// +10  method             2  u16
// +16  CRC-32             4  u32
// +20  compressed size    4  u32
// +24  size               4  u32
// +28  name length        2  u16
// +30  extra length       2  u16
// +32  comment length     2  u16
// +34  first disk         2  u16
// +42  local header at    4  u32
namespace directory_header {
constexpr uint32_t kSignature = 0x02014b50;
constexpr size_t kFlags = 8, kMethod = 10, kCrc = 16, kCompressedSize = 20, kOriginalSize = 24, kNameLength = 28,
                 kExtraLength = 30, kCommentLength = 32, kFirstDisk = 34, kLocalHeader = 42;
constexpr size_t kSize = 46;
}  // namespace directory_header

// Local file header, 30 bytes, then name, extra field, data
//  +0  signature          4  "PK\3\4"
//  +6  flags              2  u16
//  +8  method             2  u16
// +14  CRC-32             4  u32  (0 with a data descriptor)
// +18  compressed size    4  u32  (0 with a data descriptor)
// +22  size               4  u32  (0 with a data descriptor)
// +26  name length        2  u16
// +28  extra length       2  u16
namespace local_header {
constexpr uint32_t kSignature = 0x04034b50;
constexpr size_t kFlags = 6, kMethod = 8, kCrc = 14, kCompressedSize = 18, kOriginalSize = 22, kNameLength = 26,
                 kExtraLength = 28;
constexpr size_t kSize = 30;
}  // namespace local_header

// Data descriptor after the data, 12 bytes, or 16 with its optional signature
//  +0  CRC-32             4  u32
//  +4  compressed size    4  u32
//  +8  size               4  u32
namespace descriptor {
constexpr uint32_t kSignature = 0x08074b50;
constexpr size_t kCrc = 0, kCompressedSize = 4, kOriginalSize = 8;
constexpr size_t kSize = 12;
constexpr size_t kSignedSize = 16;
}  // namespace descriptor

struct EndRecord {
    uint64_t offset = 0;
    uint16_t entries = 0;
    uint32_t directorySize = 0;
    uint32_t directoryStart = 0;
};

// The last end record whose comment reaches exactly to the end of the file.
std::optional<EndRecord> findEndRecord(int fd, uint64_t fileSize)
{
    if (fileSize < end_record::kSize)
        return std::nullopt;
    // The comment can be 65535 bytes at most, so the record must start within the last 22 + 65535
    // = 65557 bytes.
    const uint64_t tailSize = std::min<uint64_t>(fileSize, end_record::kSize + end_record::kLongestComment);
    std::vector<unsigned char> tail(tailSize);
    const uint64_t tailStart = fileSize - tailSize;
    if (!readExactly(fd, tailStart, tail))
        return std::nullopt;
    // Scans backwards from the last place a whole record fits. The decrement happens in the test,
    // so the body also sees 0 and the unsigned index never wraps inside it.
    for (size_t at = tailSize - end_record::kSize + 1; at-- > 0;) {
        const LeBytes record{std::span(tail).subspan(at)};
        // The signature may turn up by chance in the comment or the data; a comment length that
        // does not lead to the end of the file rules such a match out.
        if (record.u32(0) != end_record::kSignature ||
            at + end_record::kSize + record.u16(end_record::kCommentLength) != tailSize)
            continue;
        // Several disks or zip64 end the search instead of moving on to an earlier match.
        if (record.u16(end_record::kThisDisk) != 0 || record.u16(end_record::kDirectoryDisk) != 0 ||
            record.u16(end_record::kEntriesHere) != record.u16(end_record::kEntries) ||
            record.u16(end_record::kEntries) == kZip64Count ||
            record.u32(end_record::kDirectorySize) == kZip64Marker ||
            record.u32(end_record::kDirectoryStart) == kZip64Marker)
            return std::nullopt;
        EndRecord end;
        end.offset = tailStart + at;
        end.entries = record.u16(end_record::kEntries);
        end.directorySize = record.u32(end_record::kDirectorySize);
        end.directoryStart = record.u32(end_record::kDirectoryStart);
        // Bytes before the archive (a self-extractor) shift every offset; libarchive knows how.
        if (uint64_t{end.directoryStart} + end.directorySize != end.offset)
            return std::nullopt;
        // Here the directory is known to end where the record starts, as with 1000 + 200 = 1200,
        // so it lies inside the file; that bounds the buffer readZipDirectory allocates.
        return end;
    }
    return std::nullopt;
}

std::optional<ZipEntryPlace> parseDirectoryHeader(const LeBytes& directory, size_t& at)
{
    using namespace directory_header;
    if (!directory.has(at, kSize) || directory.u32(at) != kSignature)
        return std::nullopt;
    const size_t nameLength = directory.u16(at + kNameLength);
    const size_t variableLength = nameLength + directory.u16(at + kExtraLength) + directory.u16(at + kCommentLength);
    if (!directory.has(at + kSize, variableLength) || directory.u16(at + kFirstDisk) != 0)
        return std::nullopt;
    ZipEntryPlace place;
    const auto name = directory.bytes().subspan(at + kSize, nameLength);
    place.name.assign(name.begin(), name.end());
    place.flags = directory.u16(at + kFlags);
    place.method = directory.u16(at + kMethod);
    place.crc = directory.u32(at + kCrc);
    place.compressedSize = directory.u32(at + kCompressedSize);
    place.size = directory.u32(at + kOriginalSize);
    place.localHeaderOffset = directory.u32(at + kLocalHeader);
    if (place.compressedSize == kZip64Marker || place.size == kZip64Marker || place.localHeaderOffset == kZip64Marker)
        return std::nullopt;
    // The position moves just here, past the header and its variable part, so a refused header
    // leaves it unchanged.
    at += kSize + variableLength;
    return place;
}

// descriptorOffset must not pass fileSize, or the subtraction below would wrap; entryDataOffset
// checks the data's extent before calling.
bool descriptorAgrees(int fd, uint64_t fileSize, const ZipEntryPlace& place, uint64_t descriptorOffset)
{
    std::array<unsigned char, descriptor::kSignedSize> bytes{};
    const size_t available = static_cast<size_t>(std::min<uint64_t>(bytes.size(), fileSize - descriptorOffset));
    if (available < descriptor::kSize || !readExactly(fd, descriptorOffset, std::span(bytes).first(available)))
        return false;
    const auto agrees = [&](size_t at) {
        // The view covers just the bytes read, so a signed record cut short fails in has instead
        // of comparing the zero fill.
        const LeBytes record{std::span(bytes).first(available)};
        return record.has(at, descriptor::kSize) && record.u32(at + descriptor::kCrc) == place.crc &&
               record.u32(at + descriptor::kCompressedSize) == place.compressedSize &&
               record.u32(at + descriptor::kOriginalSize) == place.size;
    };
    const bool signedRecord = LeBytes(bytes).u32(0) == descriptor::kSignature;
    return agrees(signedRecord ? 4 : 0);
}

void putLe(std::string& bytes, size_t at, uint32_t value, size_t width)
{
    // Overwrites bytes in place, lowest first: 0x1234 in width 2 becomes 34 12. The string must
    // already reach at + width.
    for (size_t i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

void setLocalHeaderOffset(std::string& record, uint32_t offset)
{
    // Patches bytes 42 to 45 of a raw directory record, such as one kept by readZipDirectory, so
    // it can be reused with its entry at another offset. Name, extra field and comment stay as
    // they were; the record needs its full 46-byte header.
    putLe(record, directory_header::kLocalHeader, offset, 4);
}

// For findEndRecord to accept the result, the directory has to end right where this record is
// written, and the count and the two 32-bit values must stay below their ceilings, which mark
// zip64.
std::string endRecord(uint16_t entries, uint32_t directorySize, uint32_t directoryStart)
{
    using namespace end_record;
    std::string record(kSize, '\0');  // disks 0, no comment
    putLe(record, 0, kSignature, 4);
    putLe(record, kEntriesHere, entries, 2);
    putLe(record, kEntries, entries, 2);
    putLe(record, kDirectorySize, directorySize, 4);
    putLe(record, kDirectoryStart, directoryStart, 4);
    return record;
}

std::optional<ZipDirectory> readZipDirectory(int fd, uint64_t fileSize)
{
    const auto end = findEndRecord(fd, fileSize);
    if (!end)
        return std::nullopt;
    std::vector<unsigned char> bytes(end->directorySize);
    if (!readExactly(fd, end->directoryStart, bytes))
        return std::nullopt;
    const LeBytes directory(bytes);
    ZipDirectory read;
    read.start = end->directoryStart;
    read.places.reserve(end->entries);
    read.records.reserve(end->entries);
    size_t at = 0;
    for (uint16_t i = 0; i < end->entries; ++i) {
        const size_t recordStart = at;
        auto place = parseDirectoryHeader(directory, at);
        // Entries come before the directory, so a local header at or past its start is refused.
        if (!place || place->localHeaderOffset >= end->directoryStart)
            return std::nullopt;
        read.places.push_back(std::move(*place));
        read.records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(recordStart),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Bytes left over mean the entry count and the directory size disagree. An empty archive
    // passes with both at 0.
    if (at != bytes.size())
        return std::nullopt;
    return read;
}

std::optional<std::vector<ZipEntryPlace>> readCentralDirectory(int fd, uint64_t fileSize)
{
    auto directory = readZipDirectory(fd, fileSize);
    if (!directory)
        return std::nullopt;
    return std::move(directory->places);
}

// Gives the offset just past the entry, descriptor included: 50 compressed bytes starting at 100
// end at 150, or at 162 or 166 with a descriptor.
std::optional<uint64_t> entryEnd(int fd, uint64_t fileSize, const ZipEntryPlace& place)
{
    const auto data = entryDataOffset(fd, fileSize, place);
    if (!data)
        return std::nullopt;
    const uint64_t dataEnd = *data + place.compressedSize;
    if (!(place.flags & kZipFlagDataDescriptor))
        return dataEnd;
    // entryDataOffset has found the descriptor there, with or without its signature
    std::array<unsigned char, 4> signature{};
    const bool signedRecord = dataEnd + signature.size() <= fileSize && readExactly(fd, dataEnd, signature) &&
                              LeBytes(signature).u32(0) == descriptor::kSignature;
    return dataEnd + (signedRecord ? descriptor::kSignedSize : descriptor::kSize);
}

std::optional<uint64_t> entryDataOffset(int fd, uint64_t fileSize, const ZipEntryPlace& place)
{
    using namespace local_header;
    std::array<unsigned char, kSize> bytes{};
    if (place.localHeaderOffset + kSize > fileSize || !readExactly(fd, place.localHeaderOffset, bytes))
        return std::nullopt;
    const LeBytes header(bytes);
    // Encryption is not refused, but both headers have to agree on it, on the descriptor flag and
    // on the method.
    if (header.u32(0) != kSignature || header.u16(kMethod) != place.method ||
        (header.u16(kFlags) & (kZipFlagEncrypted | kZipFlagDataDescriptor)) !=
            (place.flags & (kZipFlagEncrypted | kZipFlagDataDescriptor)))
        return std::nullopt;
    const bool hasDescriptor = place.flags & kZipFlagDataDescriptor;
    // With a descriptor the sizes and CRC here may be 0, so descriptorAgrees compares the ones
    // after the data instead.
    if (!hasDescriptor && (header.u32(kCrc) != place.crc || header.u32(kCompressedSize) != place.compressedSize ||
                           header.u32(kOriginalSize) != place.size))
        return std::nullopt;

    const size_t nameLength = header.u16(kNameLength);
    std::string name(nameLength, '\0');
    if (!readExactly(fd, place.localHeaderOffset + kSize,
                     std::span(reinterpret_cast<unsigned char*>(name.data()), name.size())) ||
        name != place.name)
        return std::nullopt;

    // The extra length comes from this header, as the directory's copy can have a different one: a
    // header at 0 with an 8-byte name and 4 extra bytes puts the data at 30 + 8 + 4 = 42.
    const uint64_t dataOffset = place.localHeaderOffset + kSize + nameLength + header.u16(kExtraLength);
    // Subtracting after the first test avoids a sum that could wrap, and passing gives
    // descriptorAgrees the offset within the file that it needs.
    if (dataOffset > fileSize || place.compressedSize > fileSize - dataOffset)
        return std::nullopt;
    if (hasDescriptor && !descriptorAgrees(fd, fileSize, place, dataOffset + place.compressedSize))
        return std::nullopt;
    return dataOffset;
}

}  // namespace tquz
