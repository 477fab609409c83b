#pragma once
// Whole-file and record-sized reads and writes of the reply directory's files.
// Each call opens, works and closes; no file stays open.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo::upload::io {

namespace fs = std::filesystem;

// The file as spelled on disk, or the given spelling when there is none yet:
// a writer must replace testbw.upl, not put TESTBW.Upl beside it.
fs::path writeTarget(const fs::path& path);

// nullopt when the file cannot be opened. Reads exactly what the file holds.
std::optional<std::string> readAll(const fs::path& path);

// Up to `length` bytes from `offset`; fewer at the end of the file.
std::optional<std::string> readAt(const fs::path& path, std::uint64_t offset, std::size_t length);

// Create or truncate, then write. False when anything fails.
bool writeAll(const fs::path& path, std::string_view bytes);

// Writes a sibling temporary file, flushes it to disk and renames it over
// path, so the old file stays whole until the new one is complete.
bool replaceAtomically(const fs::path& path, std::string_view bytes);

// The same through a sibling of a name the format fixes (.UP1 for .UPL):
// written and flushed in full, then renamed over target.
bool replaceVia(const fs::path& sibling, const fs::path& target, std::string_view bytes);

// Writes bytes at offset of an existing file (it may grow).
bool writeAt(const fs::path& path, std::uint64_t offset, std::string_view bytes);

// Creates the file with the bytes only when no file of that name exists;
// false when one does or it cannot be made.
bool createExclusive(const fs::path& path, std::string_view bytes);

std::uint64_t sizeOf(const fs::path& path);

template <class R>
std::string_view bytesOf(const R& record)
{
    return {reinterpret_cast<const char*>(record.bytes.data()), R::kSize};
}

template <class R>
R recordFrom(std::string_view bytes)
{
    return R::fromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace tarvelo::upload::io
