#pragma once
// The ANSI interpreter: a text of CP437 bytes with the escape sequences a DOS
// ANSI driver understood, drawn into a grid of character cells. Every paint
// runs it again from the first byte.

#include <cstdint>
#include <string_view>
#include <vector>

namespace glyphos::viewer {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

namespace colours {
inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kDarkRed{0x80, 0x00, 0x00};
inline constexpr Rgb kDarkGreen{0x00, 0x80, 0x00};
inline constexpr Rgb kBrown{0x80, 0x40, 0x00};
inline constexpr Rgb kDarkBlue{0x00, 0x00, 0x80};
inline constexpr Rgb kDarkMagenta{0x80, 0x00, 0x80};
inline constexpr Rgb kDarkCyan{0x00, 0x80, 0x80};
inline constexpr Rgb kLightGrey{0xC0, 0xC0, 0xC0};
inline constexpr Rgb kDarkGrey{0x5A, 0x5A, 0x5A};
inline constexpr Rgb kRed{0xFF, 0x00, 0x00};
inline constexpr Rgb kGreen{0x00, 0xFF, 0x00};
inline constexpr Rgb kYellow{0xFF, 0xFF, 0x00};
inline constexpr Rgb kBlue{0x00, 0x00, 0xFF};
inline constexpr Rgb kMagenta{0xFF, 0x00, 0xFF};
inline constexpr Rgb kCyan{0x00, 0xFF, 0xFF};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
} // namespace colours

// The screen is 80 columns wide; rows grow downwards without limit.
inline constexpr int kScreenColumns = 80;

struct Cell {
    unsigned char byte = 0;
    Rgb text = colours::kBlack;
    Rgb background = colours::kBlack;
    bool drawn = false; // false: nothing was drawn here, the window stays black
};

// The part of the canvas a window shows: rows topRow.., columns leftColumn..
class CellGrid {
public:
    CellGrid(int topRow, int leftColumn, int rows, int columns);

    int topRow() const { return top_; }
    int leftColumn() const { return left_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    bool contains(long long column, long long row) const;
    // Canvas coordinates; the cell must be contained.
    const Cell& at(int column, int row) const;
    Cell& at(int column, int row);

private:
    int top_, left_, rows_, columns_;
    std::vector<Cell> cells_;
};

struct Position {
    long long column = 0;
    long long row = 0;
    friend constexpr bool operator==(Position, Position) = default;
};

// Keeps the ESC[s position from one pass to the next, as the DOS screen did.
class AnsiRenderer {
public:
    // Interprets text from its first byte until it is used up or the drawing
    // row passes the grid's last row.
    void render(std::string_view text, CellGrid& grid);

    // Rows from row 0 down to the last one the whole text draws on (0 when
    // it draws nothing).
    long long rowsDrawn(std::string_view text);

    Position savedPosition() const { return saved_; }

private:
    Position saved_;
};

// Select-graphic-rendition state, exposed for the tests of the colour rules.
struct Rendition {
    Rgb text = colours::kLightGrey;
    Rgb background = colours::kBlack;
    bool bright = false;

    // The kept bytes of an "m" sequence, final letter included.
    void apply(std::string_view sequence);
};

// Text colour after rendition code 1.
Rgb brightForm(Rgb colour);

} // namespace glyphos::viewer
