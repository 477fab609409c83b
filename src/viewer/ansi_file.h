#pragma once
// Loading a file for the viewer: the whole file up to a ceiling, without a
// trailing SAUCE record, and its line count.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/sauce.h"

namespace glyphos::viewer {

// Art packs hold files of a few hundred kilobytes; past this it is not art.
inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

struct AnsiText {
    bool loaded = false;     // false: missing or unreadable, the view stays black
    std::string bytes;       // what the renderer sees
    long long lineCount = 0; // CR bytes plus lone LF bytes
    std::uint64_t fileSize = 0; // on disk, SAUCE included
    std::optional<Sauce> sauce;
};

AnsiText loadAnsiFile(const std::filesystem::path& file, std::size_t ceiling = kMaxFileBytes);

// Length of the text once a trailing SAUCE record (with its COMNT block and
// the 0x1A before them) is taken off; the whole length when there is none.
std::size_t lengthWithoutSauce(std::string_view bytes);

// Line ends: every CR, and every LF that does not follow a CR.
long long countLineEnds(std::string_view bytes);

} // namespace glyphos::viewer
