#pragma once
// The ANSI interpreter: a text of CP437 bytes with the escape sequences a DOS
// ANSI driver understood, drawn once into a screen of character cells that
// every paint then only reads.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "viewer/sauce.h"

namespace glyphos::viewer {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// Cells keep the number of their colour, so a change of palette or of iCE
// colours is only a repaint.
using ColourIndex = std::uint8_t;

// The sixteen text-mode colours, in the order of the VGA attribute byte.
namespace colours {
inline constexpr ColourIndex kBlack = 0;
inline constexpr ColourIndex kDarkBlue = 1;
inline constexpr ColourIndex kDarkGreen = 2;
inline constexpr ColourIndex kDarkCyan = 3;
inline constexpr ColourIndex kDarkRed = 4;
inline constexpr ColourIndex kDarkMagenta = 5;
inline constexpr ColourIndex kBrown = 6;
inline constexpr ColourIndex kLightGrey = 7;
inline constexpr ColourIndex kDarkGrey = 8;
inline constexpr ColourIndex kBlue = 9;
inline constexpr ColourIndex kGreen = 10;
inline constexpr ColourIndex kCyan = 11;
inline constexpr ColourIndex kRed = 12;
inline constexpr ColourIndex kMagenta = 13;
inline constexpr ColourIndex kYellow = 14;
inline constexpr ColourIndex kWhite = 15;
} // namespace colours

using Palette = std::array<Rgb, 16>;

// What the art was drawn for: the VGA text-mode colours.
inline constexpr Palette kVgaPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The first viewer's colours: the desktop's system colours of its day.
inline constexpr Palette kSystemPalette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x40, 0x00}, {0xC0, 0xC0, 0xC0},
    {0x5A, 0x5A, 0x5A}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
}};

// Rows below this are interpreted but not kept: only a file made to exhaust
// memory reaches them (two bytes a row fill it from a 4 MB file).
inline constexpr long long kMaxStoredRows = 1LL << 21;

// Two bytes, so that a long screen of 160 columns stays small.
struct Cell {
    unsigned char byte = 0; // 0: nothing was drawn here, the window stays black
    ColourIndex text : 4 = colours::kBlack;
    ColourIndex background : 3 = colours::kBlack; // one of the eight dark colours
    bool blink : 1 = false; // SGR 5; the bright background under iCE colours

    bool drawn() const { return byte != 0; }
};
static_assert(sizeof(Cell) == 2);

// How cells turn into colours: the palette, and whether blink shows as a
// bright background (iCE colours) or, as on a plain screen, not at all.
struct Look {
    Palette palette = kVgaPalette;
    bool iceColours = false;

    Rgb ink(Cell cell) const { return palette[cell.text]; }
    Rgb paper(Cell cell) const
    {
        return palette[cell.blink && iceColours ? cell.background + 8 : cell.background];
    }
};

// The whole canvas of one text; rows grow downwards without limit.
class Screen {
public:
    explicit Screen(int columns = kScreenColumns);

    int columns() const { return columns_; }
    // Rows from row 0 down to the last one the text draws on (0 when it
    // draws nothing); may pass the rows kept.
    long long rows() const { return lastDrawnRow_ + 1; }
    long long storedRows() const { return static_cast<long long>(rows_.size()); }

    // A blank cell outside the screen or where nothing was drawn.
    Cell at(long long column, long long row) const;
    void draw(long long column, long long row, Cell cell);

    // ESC[?33h somewhere in the text.
    bool asksForIceColours() const { return asksForIce_; }
    void askForIceColours() { asksForIce_ = true; }

private:
    int columns_;
    long long lastDrawnRow_ = -1;
    std::vector<std::vector<Cell>> rows_; // each as long as its last drawn cell
    bool asksForIce_ = false;
};

struct Position {
    long long column = 0;
    long long row = 0;
    friend constexpr bool operator==(Position, Position) = default;
};

// Keeps the ESC[s position from one text to the next, as the DOS screen did.
class AnsiRenderer {
public:
    // Interprets the whole text from its first byte; lines wrap after the
    // given number of columns (80 unless the file's SAUCE gives a width).
    Screen interpret(std::string_view text, int columns = kScreenColumns);

    Position savedPosition() const { return saved_; }

private:
    Position saved_;
};

// By its SAUCE flags or by ESC[?33h in the text.
bool fileAsksForIceColours(const std::optional<Sauce>& sauce, const Screen& screen);

// Select-graphic-rendition state, exposed for the tests of the colour rules.
struct Rendition {
    ColourIndex text = colours::kLightGrey;
    ColourIndex background = colours::kBlack;
    bool bright = false;
    bool blink = false;

    // The kept bytes of an "m" sequence, final letter included.
    void apply(std::string_view sequence);
};

// Text colour after rendition code 1.
ColourIndex brightForm(ColourIndex colour);

} // namespace glyphos::viewer
