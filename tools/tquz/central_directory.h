#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tquz {

inline constexpr uint16_t kZipFlagEncrypted = 1u << 0;
inline constexpr uint16_t kZipFlagDataDescriptor = 1u << 3;
inline constexpr uint16_t kZipMethodStored = 0;
inline constexpr uint16_t kZipMethodDeflated = 8;

// One entry as the zip's central directory gives it.
struct ZipEntryPlace {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint64_t localHeaderOffset = 0;
};

// The central directory of a plain single-part zip whose directory ends right
// at its end record. Nothing for anything else (no zip, zip64, bytes before the
// archive, a damaged directory): libarchive reads those.
std::optional<std::vector<ZipEntryPlace>> readCentralDirectory(int fd, uint64_t fileSize);

// The same directory with each entry's record byte for byte, for copying
// entries as they are into another zip.
struct ZipDirectory {
    std::vector<ZipEntryPlace> places;
    std::vector<std::string> records;  // the central directory record of places[i]
    uint64_t start = 0;                // where the directory begins: the entries end there
};
std::optional<ZipDirectory> readZipDirectory(int fd, uint64_t fileSize);

// Where the entry's bytes end (local header, data, data descriptor), after
// the same checks as entryDataOffset.
std::optional<uint64_t> entryEnd(int fd, uint64_t fileSize, const ZipEntryPlace& place);

// A directory record copied into another zip names where its entry now is.
void setLocalHeaderOffset(std::string& record, uint32_t offset);

// The end record of a plain single-part zip without a comment.
std::string endRecord(uint16_t entries, uint32_t directorySize, uint32_t directoryStart);

// Where the entry's data starts, from its local header; nothing when the local
// header is missing or does not agree with the central directory, or the data
// and its descriptor do not fit in the file.
std::optional<uint64_t> entryDataOffset(int fd, uint64_t fileSize, const ZipEntryPlace& place);

}  // namespace tquz
