#pragma once
// What the fuzz targets share: a private scratch directory per process, and
// one input cut into the several files a packet is made of.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::fuzz {

// Between the files of one input. Short and plain, so a fuzzer's comparison
// tracing finds it and a corpus file can be written by hand.
inline constexpr std::string_view kFileSeparator = "@@NEXT@@";

inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Results go here so the compiler keeps the calls that made them.
void keep(std::string_view text);
void keep(std::uint64_t value);

// The process's own directory under /tmp (mode 0700), made on first use and
// removed when the process ends normally.
const std::filesystem::path& scratchDir();

// scratchDir()/name, emptied: every run starts from nothing left by the last.
std::filesystem::path freshDir(std::string_view name);

void writeFile(const std::filesystem::path& file, std::string_view bytes);

// The input cut at each separator; at most maxParts pieces, the last one
// keeping any further separators.
std::vector<std::string_view> splitParts(std::string_view input, std::size_t maxParts);

} // namespace tarvelo::fuzz
