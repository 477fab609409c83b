#pragma once
// Font records in [ReadFont], [PrintFont] and [ReplyFont]: fourteen keys, one
// per field of the old logical-font description. The gui maps them to QFont.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace tarvelo::settings {

// A Height of this value (also an absent Height) means no font is stored.
inline constexpr int kNoFontStored = -255;
inline constexpr std::size_t kMaxFaceNameLength = 31;

struct FontRecord {
    int height = kNoFontStored;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 255;
    std::uint8_t outPrecision = 1;
    std::uint8_t clipPrecision = 2;
    std::uint8_t quality = 1;
    std::uint8_t pitchAndFamily = 49;
    std::string faceName = "TERMINAL";

    bool operator==(const FontRecord&) const = default;
};

// nullopt when the section stores no font (Height absent or -255); the other
// keys are then not read. The caller falls back to the fixed-pitch font
// (reading, reply) or to the reading font (printing).
std::optional<FontRecord> readFont(const Store& store, std::string_view section);

// Writes all fourteen keys.
void writeFont(Store& store, std::string_view section, const FontRecord& font);

} // namespace tarvelo::settings
