#pragma once
// The SAUCE record that art editors append to a file: who drew it, when, and
// how it wants to be shown (width, font, letter spacing, iCE colours).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyphos::viewer {

// The screen is 80 columns wide unless the file's SAUCE says otherwise; the
// widest a SAUCE width may ask for is 160.
inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenColumns = 160;

enum class LetterSpacing { NotGiven, EightPixels, NinePixels, Invalid };
enum class AspectRatio { NotGiven, Stretched, Square, Invalid };

struct Sauce {
    // Texts are CP437 bytes with the padding taken off.
    std::string title;
    std::string author;
    std::string group;
    std::string date; // CCYYMMDD as written
    std::uint32_t fileSize = 0;
    std::uint8_t dataType = 0;
    std::uint8_t fileType = 0;
    std::uint16_t tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;
    std::uint8_t flags = 0;
    std::string fontName;
    std::vector<std::string> comments;
    std::size_t textLength = 0; // bytes before the 0x1A, COMNT block and record

    // Character art (ASCII, ANSi, ANSiMation): the only kind whose width,
    // flags and font this viewer takes.
    bool isCharacterArt() const;
    // Columns to draw at: the SAUCE width when it gives one, else 80.
    int screenColumns() const;
    bool iceColours() const;
    LetterSpacing letterSpacing() const;
    AspectRatio aspectRatio() const;
};

// kScreenColumns for a file without a record.
int screenColumnsFor(const std::optional<Sauce>& sauce);

// nullopt when the bytes do not end in a SAUCE record.
std::optional<Sauce> readSauce(std::string_view bytes);

// The record's fields as the Properties dialog lists them: label and value
// (value in CP437). Without a record only the file size is known.
struct SauceProperty {
    std::string label;
    std::string value;
};
std::vector<SauceProperty> describeSauce(const std::optional<Sauce>& sauce, std::uint64_t realFileSize);

} // namespace glyphos::viewer
