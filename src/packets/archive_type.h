#pragma once
// Which archiver a packet needs, told by its first bytes.

#include <filesystem>
#include <span>

namespace tarvelo::packets {

// The numbers are stored with the current packet values and compared by the
// packet document, so they keep their old values.
enum class ArchiveType : int {
    Unused = 20, // its old test never held; kept so the numbering stays
    Zoo = 21,
    Zip = 22,
    Arc = 23,
    Lzh = 24,
    Arj = 25,
    Unknown = 26,
};

constexpr int code(ArchiveType type) { return static_cast<int>(type); }

// From the first four bytes (fewer when the file is shorter).
ArchiveType detectArchiveType(std::span<const unsigned char> head);

// Reads the file's first bytes; an unreadable file is Unknown.
ArchiveType detectArchiveType(const std::filesystem::path& packet);

} // namespace tarvelo::packets
