#pragma once
// The central directory of a zip packet, read before the archiver runs: the
// names and sizes its entries declare. The packet is outside data, so the
// reader only trusts what fits inside the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::packets {

struct ZipEntry {
    std::string name;          // as stored; may hold folders
    std::uint64_t size = 0;    // uncompressed, as declared
    bool regularFile = true;   // false for folders and links
};

struct ZipDirectory {
    std::vector<ZipEntry> entries;
    std::uint64_t declaredTotal = 0; // saturates instead of wrapping
};

// Nothing when the file has no central directory that fits inside it.
std::optional<ZipDirectory> readZipDirectory(const std::filesystem::path& archive);
std::optional<ZipDirectory> readZipDirectoryBytes(std::string_view bytes);

} // namespace tarvelo::packets
