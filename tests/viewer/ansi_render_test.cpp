#include "viewer/ansi_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glyphos::viewer {
namespace {

using namespace std::string_literals;
namespace c = colours;

// Drawn bytes of one row, '.' where nothing was drawn, trailing dots dropped.
std::string rowText(const CellGrid& grid, int row)
{
    std::string text;
    for (int col = grid.leftColumn(); col < grid.leftColumn() + grid.columns(); ++col) {
        const Cell& cell = grid.at(col, row);
        text.push_back(cell.drawn ? static_cast<char>(cell.byte) : '.');
    }
    return text.substr(0, text.find_last_not_of('.') + 1);
}

CellGrid renderScreen(std::string_view text, int rows = 12)
{
    CellGrid grid(0, 0, rows, kScreenColumns);
    AnsiRenderer().render(text, grid);
    return grid;
}

struct LayoutCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows; // from row 0; rows after these must be empty
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, DrawsBytesWhereTheCursorIs)
{
    const LayoutCase& tc = GetParam();
    const CellGrid grid = renderScreen(tc.text);
    for (int row = 0; row < grid.rows(); ++row) {
        const std::string expected =
            row < static_cast<int>(tc.rows.size()) ? tc.rows[static_cast<std::size_t>(row)] : "";
        EXPECT_EQ(rowText(grid, row), expected) << "row " << row;
    }
}

const std::string k80(80, 'a');

INSTANTIATE_TEST_SUITE_P(
    Viewer, Layout,
    ::testing::Values(
        // The wrap happens before the CR, which then moves down once more.
        LayoutCase{"FullRowThenCrLfLeavesEmptyRow", k80 + "\r\nb", {k80, "", "b"}},
        LayoutCase{"LongLineWrapsAt80", std::string(85, 'x'), {std::string(80, 'x'), "xxxxx"}},
        LayoutCase{"LoneLfEndsLine", "ab\ncd\r\nef\n\ngh", {"ab", "cd", "ef", "", "gh"}},
        LayoutCase{"EraseSequencesConsumed", "A\x1b[2JB\x1b[KC\x1b[6nD\x1b[1pE", {"ABCDE"}},
        // h is not a final letter: the sequence runs on to the H of Hello.
        LayoutCase{"UnknownSequenceSwallowsToFinal", "xyz\r\nabc\x1b[?7hHello", {"ello", "abc"}},
        LayoutCase{"HomeWithoutNumbers", "abc\r\nd\x1b[HX", {"Xbc", "d"}},
        LayoutCase{"HomeWithZeros", "abc\r\nd\x1b[0;0HX", {"Xbc", "d"}},
        LayoutCase{"PositionIsOneBased", "\x1b[10;5fX", {"", "", "", "", "", "", "", "", "", "....X"}},
        LayoutCase{"PositionRowOnly", "\x1b[3HX", {"", "", "X"}},
        LayoutCase{"PositionColumnClampedToScreen", "\x1b[1;200HXY", {std::string(79, '.') + "X", "Y"}},
        LayoutCase{"UpStopsAtRowZero", "a\r\nb\x1b[3AX\r\nY", {"aX", "Y"}},
        LayoutCase{"LeftStopsAtColumnZero", "abcdef\x1b[255DX", {"Xbcdef"}},
        LayoutCase{"ZeroCountMovesOne", "abc\x1b[0DX\x1b[0CY\x1b[0BZ", {"abX.Y", ".....Z"}},
        LayoutCase{"BackspaceStopsAtColumnZero", "ab\b\b\b\bX", {"Xb"}},
        LayoutCase{"RightStopsAtLastColumn", "\x1b[200CXY", {std::string(79, '.') + "X", "Y"}},
        LayoutCase{"SaveAndRestore", "ab\x1b[sXYZ\r\n\x1b[uQ", {"abQYZ"}},
        LayoutCase{"BlanksAndSignInNumbers", "\x1b[ 2;+3HX", {"", "..X"}},
        LayoutCase{"BackquoteIntroducesSequence", "A`5mB`2CC", {"AB..C"}},
        LayoutCase{"BracketSkippedAnywhere", "A\x1b[[2[CB", {"A..B"}},
        LayoutCase{"TextEndingInsideSequenceDrawsNothingMore", "A\x1b[1;3", {"A"}},
        LayoutCase{"LongSequenceGivesUpAt79Bytes",
                   "A\x1b[" + std::string(79, 'x') + "BC", {"ABC"}},
        LayoutCase{"ControlBytesIgnoredOrDrawn", "A\x0c\x1a" "B\0C\tD"s, {"AB.C\tD"}},
        LayoutCase{"HighBytesAreCharacters", "\xc9\xcd\xbb", {"\xc9\xcd\xbb"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColourCase {
    const char* name;
    std::string sequences; // written before the X that is checked
    Rgb text;
    Rgb background;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, RenditionColoursTheNextCell)
{
    const ColourCase& tc = GetParam();
    const CellGrid grid = renderScreen(tc.sequences + "X");
    const Cell* cell = nullptr;
    for (int col = 0; col < kScreenColumns && !cell; ++col)
        if (grid.at(col, 0).byte == 'X')
            cell = &grid.at(col, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text, tc.text);
    EXPECT_EQ(cell->background, tc.background);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, Colours,
    ::testing::Values(
        ColourCase{"Default", "", c::kLightGrey, c::kBlack},
        ColourCase{"EmptyRenditionChangesNothing", "\x1b[31;44m\x1b[m", c::kDarkRed, c::kDarkBlue},
        ColourCase{"ZeroResets", "\x1b[1;31;44m\x1b[0m", c::kLightGrey, c::kBlack},
        ColourCase{"BoldOnDefaultIsWhite", "\x1b[1m", c::kWhite, c::kBlack},
        ColourCase{"BoldThenRed", "\x1b[1;31m", c::kRed, c::kBlack},
        ColourCase{"RedThenBold", "\x1b[31;1m", c::kRed, c::kBlack},
        ColourCase{"BoldThenBlackIsDarkGrey", "\x1b[1;30m", c::kDarkGrey, c::kBlack},
        ColourCase{"BlackThenBoldIsWhite", "\x1b[30;1m", c::kWhite, c::kBlack},
        ColourCase{"BrownBrightensToYellow", "\x1b[33m\x1b[1m", c::kYellow, c::kBlack},
        ColourCase{"BrightFlagStaysForLaterColours", "\x1b[1m\x1b[36m", c::kCyan, c::kBlack},
        ColourCase{"ZeroClearsBrightFlag", "\x1b[1;0;32m", c::kDarkGreen, c::kBlack},
        ColourCase{"BackgroundsNeverBright", "\x1b[1;47m", c::kWhite, c::kLightGrey},
        ColourCase{"BrownBackground", "\x1b[43m", c::kLightGrey, c::kBrown},
        ColourCase{"BlinkAndUnderlineIgnored", "\x1b[35;5;4m", c::kDarkMagenta, c::kBlack},
        ColourCase{"BackquoteBlinkIgnored", "\x1b[34m`5m", c::kDarkBlue, c::kBlack}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiRenderer, TextCutInsideRenditionKeepsColoursAndStops)
{
    const CellGrid grid = renderScreen("\x1b[32mA\x1b[1;3");
    EXPECT_EQ(rowText(grid, 0), "A");
    EXPECT_EQ(grid.at(0, 0).text, c::kDarkGreen);
}

TEST(AnsiRenderer, SavedPositionSurvivesIntoTheNextPass)
{
    AnsiRenderer renderer;
    CellGrid first(0, 0, 10, kScreenColumns);
    renderer.render("\x1b[5;7H\x1b[s", first);
    CellGrid second(0, 0, 10, kScreenColumns);
    renderer.render("\x1b[uX", second);
    EXPECT_EQ(second.at(6, 4).byte, 'X');
}

TEST(AnsiRenderer, GridShowsOnlyItsWindowOfTheCanvas)
{
    CellGrid grid(2, 3, 2, 2);
    AnsiRenderer().render("a\r\nb\r\ncdefg\r\nhijkl\r\nmnopq", grid);
    EXPECT_EQ(grid.at(3, 2).byte, 'f');
    EXPECT_EQ(grid.at(4, 2).byte, 'g');
    EXPECT_EQ(grid.at(3, 3).byte, 'k');
    EXPECT_EQ(grid.at(4, 3).byte, 'l');
}

TEST(AnsiRenderer, LaterDrawingOverwritesAndZeroByteKeepsCell)
{
    const CellGrid grid = renderScreen("\x1b[44mab\x1b[H\x1b[0;31m\0Z"s);
    EXPECT_EQ(grid.at(0, 0).byte, 'a');
    EXPECT_EQ(grid.at(0, 0).background, c::kDarkBlue);
    EXPECT_EQ(grid.at(1, 0).byte, 'Z');
    EXPECT_EQ(grid.at(1, 0).text, c::kDarkRed);
    EXPECT_EQ(grid.at(1, 0).background, c::kBlack);
}

TEST(AnsiRenderer, RowsDrawnCountsWrappedAndMovedRows)
{
    AnsiRenderer renderer;
    EXPECT_EQ(renderer.rowsDrawn(""), 0);
    EXPECT_EQ(renderer.rowsDrawn("\x1b[2J\r\n\r\n"), 0);
    EXPECT_EQ(renderer.rowsDrawn(std::string(80 * 200, '#')), 200);
    EXPECT_EQ(renderer.rowsDrawn("\x1b[500BX"), 501);
}

TEST(AnsiRenderer, HugeCountsSaturateInsteadOfOverflowing)
{
    const CellGrid grid = renderScreen("\x1b[99999999999999999999A\x1b[99999999999999999999DX"
                                       "\x1b[99999999999999999999;99999999999999999999HY");
    EXPECT_EQ(rowText(grid, 0), "X");
    AnsiRenderer renderer;
    EXPECT_EQ(renderer.rowsDrawn("\x1b[99999999999999999999B\x1b[99999999999999999999BX"),
              2 * 999'999'999LL + 1);
}

} // namespace
} // namespace glyphos::viewer
