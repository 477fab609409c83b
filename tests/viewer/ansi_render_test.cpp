/*
 * Feeds ANSI art text to AnsiRenderer and inspects the Screen it returns, which holds cells with a
 * byte, a text colour, a background and a blink state. Small helpers turn rows and colours into
 * strings, so tables of cases can state the expected picture directly. Cells carry colour indexes;
 * a real colour appears only when a Look combines a cell with a palette and the iCE choice. Most
 * tests use a new renderer for each text, because the saved cursor position outlives a call to
 * interpret.
 */
#include "viewer/ansi_render.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <optional>
#include <string>
#include <vector>

#include "viewer/ansi_file.h"

namespace glyphos::viewer {
namespace {

using namespace std::string_literals;
namespace c = colours;

// Drawn bytes of one row, '.' where nothing was drawn, trailing dots dropped.
std::string rowText(const Screen& screen, long long row)
{
    std::string text;
    for (int col = 0; col < screen.columns(); ++col) {
        const Cell cell = screen.at(col, row);
        text.push_back(cell.drawn() ? static_cast<char>(cell.byte) : '.');
    }
    // For a row with nothing drawn the search returns npos, and adding 1 wraps it to 0, which
    // gives an empty string.
    return text.substr(0, text.find_last_not_of('.') + 1);
}

Screen renderScreen(std::string_view text)
{
    // A new renderer each time, so no saved cursor position leaks from one case into the next.
    return AnsiRenderer().interpret(text);
}

// The first cell of row 0 that holds the byte.
std::optional<Cell> findOnFirstRow(const Screen& screen, char byte)
{
    // The cast matters for bytes from 0x80 up: where char is signed they would be negative and
    // never equal the cell's unsigned byte.
    for (int col = 0; col < screen.columns(); ++col)
        if (screen.at(col, 0).byte == static_cast<unsigned char>(byte))
            return screen.at(col, 0);
    return std::nullopt;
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
    const Screen screen = renderScreen(tc.text);
    // Looks two rows past both the expected and the reported end, so stray drawing is caught and
    // reading beyond the last row is exercised too.
    const long long rows = std::max(screen.rows(), static_cast<long long>(tc.rows.size())) + 2;
    for (long long row = 0; row < rows; ++row) {
        const std::string expected =
            row < static_cast<long long>(tc.rows.size()) ? tc.rows[static_cast<std::size_t>(row)] : "";
        EXPECT_EQ(rowText(screen, row), expected) << "row " << row;
    }
}

const std::string k80(80, 'a');

// ZeroCountMovesOne goes left from column 3 and puts X over c, skips one column for Y at 4, then
// moves down from column 5 to draw Z. In LongSequenceGivesUpAt79Bytes the 79 x use up the limit,
// so B is drawn as text instead of ending the sequence as a move down. In
// ControlBytesIgnoredOrDrawn a zero byte advances without drawing; the s suffix keeps it in the
// string, and the literal is split because \x1aB would read as one escape.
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

// The two indexes are the final colours, with any brightening already applied to the text colour.
struct ColourCase {
    const char* name;
    std::string sequences; // written before the X that is checked
    ColourIndex text;
    ColourIndex background;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(Colours, RenditionColoursTheNextCell)
{
    const ColourCase& tc = GetParam();
    const auto cell = findOnFirstRow(renderScreen(tc.sequences + "X"), 'X');
    ASSERT_TRUE(cell);
    // The unary plus makes a failed check print the index as a number.
    EXPECT_EQ(+cell->text, +tc.text);
    EXPECT_EQ(+cell->background, +tc.background);
}

// Bold brightens the current colour and also sets a flag for colours chosen later, until 0 clears
// it. Order matters for black: 1;30 gives dark grey, but 30;1 gives white. In 1;0;32 the reset
// comes between, so the green stays dark. An empty rendition is not treated as 0 and changes
// nothing.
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
    // The text ends before the final letter of the second sequence. Its parameters must neither
    // appear as characters nor recolour the A already drawn.
    const Screen screen = renderScreen("\x1b[32mA\x1b[1;3");
    EXPECT_EQ(rowText(screen, 0), "A");
    EXPECT_EQ(+screen.at(0, 0).text, +c::kDarkGreen);
}

TEST(AnsiRenderer, SavedPositionSurvivesIntoTheNextText)
{
    AnsiRenderer renderer;
    // Draws nothing and only saves row 5, column 7 counted from 1, which is at(6, 4) when counted
    // from 0. One renderer has to serve both calls for the position to carry over.
    renderer.interpret("\x1b[5;7H\x1b[s");
    const Screen second = renderer.interpret("\x1b[uX");
    EXPECT_EQ(second.at(6, 4).byte, 'X');
}

TEST(AnsiRenderer, CellsKeepTheirCanvasPlaces)
{
    const Screen screen = renderScreen("a\r\nb\r\ncdefg\r\nhijkl\r\nmnopq");
    EXPECT_EQ(screen.at(3, 2).byte, 'f');
    EXPECT_EQ(screen.at(4, 2).byte, 'g');
    EXPECT_EQ(screen.at(3, 3).byte, 'k');
    EXPECT_EQ(screen.at(4, 3).byte, 'l');
    // Places left of, above, right of and below the picture, plus column 5 of a row that holds
    // only an a. Each must answer with an undrawn cell, so callers need no bounds check of their
    // own.
    const std::pair<long long, long long> blank[] = {{-1, 0}, {0, -1}, {80, 0}, {0, 5}, {5, 0}};
    for (const auto& [column, row] : blank)
        EXPECT_FALSE(screen.at(column, row).drawn()) << column << "," << row;
}

TEST(AnsiRenderer, LaterDrawingOverwritesAndZeroByteKeepsCell)
{
    // After going home, the zero byte steps over the a and leaves its letter and blue background,
    // then Z replaces b in red on black. The s suffix is needed, or the string would end at the
    // zero byte.
    const Screen screen = renderScreen("\x1b[44mab\x1b[H\x1b[0;31m\0Z"s);
    EXPECT_EQ(screen.at(0, 0).byte, 'a');
    EXPECT_EQ(+screen.at(0, 0).background, +c::kDarkBlue);
    EXPECT_EQ(screen.at(1, 0).byte, 'Z');
    EXPECT_EQ(+screen.at(1, 0).text, +c::kDarkRed);
    EXPECT_EQ(+screen.at(1, 0).background, +c::kBlack);
}

TEST(AnsiRenderer, RowsDrawnCountsWrappedAndMovedRows)
{
    AnsiRenderer renderer;
    EXPECT_EQ(renderer.interpret("").rows(), 0);
    // Rows count up to the lowest cell drawn, not to where the cursor went, so line ends and erase
    // sequences alone give none.
    EXPECT_EQ(renderer.interpret("\x1b[2J\r\n\r\n").rows(), 0);
    // The last character wraps the cursor to row 200, but nothing is drawn there and the count
    // stays at 200.
    EXPECT_EQ(renderer.interpret(std::string(80 * 200, '#')).rows(), 200);
    // From row 0 the cursor moves to row 500, which makes 501 rows even though those above are
    // empty.
    EXPECT_EQ(renderer.interpret("\x1b[500BX").rows(), 501);
}

TEST(AnsiRenderer, HugeCountsSaturateInsteadOfOverflowing)
{
    // The 20-digit counts do not fit even 64 bits. Moving up and left must end at row 0, column 0
    // for the X, and the Y must land far below instead of wrapping back onto row 0.
    const Screen screen = renderScreen("\x1b[99999999999999999999A\x1b[99999999999999999999DX"
                                       "\x1b[99999999999999999999;99999999999999999999HY");
    EXPECT_EQ(rowText(screen, 0), "X");
    const Screen far = renderScreen("\x1b[99999999999999999999B\x1b[99999999999999999999BX");
    // Each count is held at 999,999,999, so two moves down end at row 1,999,999,998 and the row
    // count is one more than that.
    EXPECT_EQ(far.rows(), 2 * 999'999'999LL + 1);
    // Counted, but a row that far down is not kept.
    EXPECT_EQ(far.storedRows(), 0);
}

std::string hex(Rgb c)
{
    // Exactly enough for the hash sign, six digits and the closing zero byte.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// One rendition with its expected colour in both palettes, written as hex digits.
struct PaletteCase {
    const char* name;
    const char* rendition; // parameters of the ESC[..m before the X
    // Chooses which side of the cell is compared: true for the background, false for the text.
    bool background;
    const char* vga;
    const char* system;
};

class Palettes : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(Palettes, RenditionGivesTheColourOfEitherPalette)
{
    const PaletteCase& tc = GetParam();
    const auto cell = findOnFirstRow(renderScreen("\x1b["s + tc.rendition + "mX"), 'X');
    ASSERT_TRUE(cell);
    // The same cell is looked up in both palettes, which works because drawing stores only an
    // index. The false keeps iCE colours off, so blink plays no part here.
    const auto colour = [&](const Palette& palette) {
        const Look look{palette, false};
        return hex(tc.background ? look.paper(*cell) : look.ink(*cell));
    };
    EXPECT_EQ(colour(kVgaPalette), tc.vga);
    EXPECT_EQ(colour(kSystemPalette), tc.system);
}

// Brown breaks the pattern of the other dark colours: its green part is half strength, AA5500 and
// not AAAA00 in the first palette, 804000 in the second. Bold together with 44 still gives the
// dark blue background.
INSTANTIATE_TEST_SUITE_P(
    Viewer, Palettes,
    ::testing::Values(PaletteCase{"Black", "30", false, "#000000", "#000000"},
                      PaletteCase{"DarkRed", "31", false, "#AA0000", "#800000"},
                      PaletteCase{"DarkGreen", "32", false, "#00AA00", "#008000"},
                      PaletteCase{"Brown", "33", false, "#AA5500", "#804000"},
                      PaletteCase{"DarkBlue", "34", false, "#0000AA", "#000080"},
                      PaletteCase{"DarkMagenta", "35", false, "#AA00AA", "#800080"},
                      PaletteCase{"DarkCyan", "36", false, "#00AAAA", "#008080"},
                      PaletteCase{"LightGrey", "37", false, "#AAAAAA", "#C0C0C0"},
                      PaletteCase{"DarkGrey", "1;30", false, "#555555", "#5A5A5A"},
                      PaletteCase{"Red", "1;31", false, "#FF5555", "#FF0000"},
                      PaletteCase{"Green", "1;32", false, "#55FF55", "#00FF00"},
                      PaletteCase{"Yellow", "1;33", false, "#FFFF55", "#FFFF00"},
                      PaletteCase{"Blue", "1;34", false, "#5555FF", "#0000FF"},
                      PaletteCase{"Magenta", "1;35", false, "#FF55FF", "#FF00FF"},
                      PaletteCase{"Cyan", "1;36", false, "#55FFFF", "#00FFFF"},
                      PaletteCase{"White", "1;37", false, "#FFFFFF", "#FFFFFF"},
                      PaletteCase{"BackgroundBlack", "0;40", true, "#000000", "#000000"},
                      PaletteCase{"BackgroundBrown", "0;43", true, "#AA5500", "#804000"},
                      PaletteCase{"BackgroundLightGrey", "0;47", true, "#AAAAAA", "#C0C0C0"},
                      PaletteCase{"BoldLeavesBackgroundDark", "1;44", true, "#0000AA", "#000080"}),
    [](const auto& info) { return std::string(info.param.name); });

// One text with the background it gives under both readings of the blink attribute, and whether
// the text itself requests iCE colours.
struct IceCase {
    const char* name;
    std::string text; // ends in the X that is checked
    bool asksForIce;
    const char* plainPaper; // background when blink shows as blink
    const char* icePaper;   // background under iCE colours
};

class IceColours : public ::testing::TestWithParam<IceCase> {};

TEST_P(IceColours, BlinkSelectsTheBrightBackgroundOnlyUnderIce)
{
    const IceCase& tc = GetParam();
    const Screen screen = renderScreen(tc.text);
    // The screen only reports the request. Whether it is honoured is decided by the flag in Look,
    // which is why both readings are checked for every case.
    EXPECT_EQ(screen.asksForIceColours(), tc.asksForIce);
    const auto cell = findOnFirstRow(screen, 'X');
    ASSERT_TRUE(cell);
    EXPECT_EQ(hex(Look{kVgaPalette, false}.paper(*cell)), tc.plainPaper);
    EXPECT_EQ(hex(Look{kVgaPalette, true}.paper(*cell)), tc.icePaper);
}

// Under iCE colours, blink picks the bright partner of the background: blue 0000AA becomes 5555FF
// and black becomes 555555. It works in either order, as 5;44 and 41;5 show, and 0 ends it. In
// LongSequenceEndingInH the 78 question marks and the h make exactly 79 bytes, so the limit and
// not the h ends the sequence.
INSTANTIATE_TEST_SUITE_P(
    Viewer, IceColours,
    ::testing::Values(
        IceCase{"NoBlink", "\x1b[44mX", false, "#0000AA", "#0000AA"},
        IceCase{"BlinkOnBlue", "\x1b[5;44mX", false, "#0000AA", "#5555FF"},
        IceCase{"BlinkAfterBackground", "\x1b[41;5mX", false, "#AA0000", "#FF5555"},
        IceCase{"BlinkOnBlack", "\x1b[5mX", false, "#000000", "#555555"},
        IceCase{"ResetEndsBlink", "\x1b[5;46m\x1b[0;46mX", false, "#00AAAA", "#00AAAA"},
        IceCase{"FileAsksAndTextGoesOn", "\x1b[?33h\x1b[5;42mX", true, "#00AA00", "#55FF55"},
        // Art switches iCE off again at its end; the file still asked for it.
        IceCase{"AskedThenSwitchedOff", "\x1b[?33hAB\x1b[?33l\x1b[5;43mX", true, "#AA5500", "#FFFF55"},
        IceCase{"SwitchOffAlone", "\x1b[?33lX", false, "#000000", "#000000"},
        // A sequence cut at 79 bytes that happens to end in h is no request.
        IceCase{"LongSequenceEndingInH", "\x1b[" + std::string(78, '?') + "hX", false, "#000000",
                "#000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiRenderer, IceSwitchDoesNotSwallowTheText)
{
    // The h and l have to end these two sequences. If they ran on to the next final letter, as an
    // unknown sequence does, the B and the D would be swallowed.
    const Screen screen = renderScreen("A\x1b[?33hBC\x1b[?33lD");
    EXPECT_EQ(rowText(screen, 0), "ABCD");
}

// A picture of 50 rows, then the cursor goes home and a menu is written over
// row 1: the pass must not stop at the bottom of whatever window shows it.
TEST(AnsiRenderer, MenuDrawnBackOverAPictureIsKept)
{
    // Every cell starts with a blue background, so any cell the menu changes can be told from one
    // it leaves.
    std::string art = "\x1b[0;44m";
    for (int row = 0; row < 50; ++row)
        art += std::string(80, '\xb1');
    // The second position is row 23, column 69 counted from 0. Status fills columns 69 to 74, so
    // five picture characters remain to its right.
    art += "\x1b[1;1H\x1b[1;33;41m[ MENU ]\x1b[24;70HStatus";
    const Screen screen = renderScreen(art);
    // Drawing last happened on row 23, but the count must still cover the whole picture.
    EXPECT_EQ(screen.rows(), 50);
    EXPECT_EQ(rowText(screen, 0).substr(0, 9), "[ MENU ]\xb1");
    EXPECT_EQ(+screen.at(0, 0).background, +c::kDarkRed);
    EXPECT_EQ(rowText(screen, 23).substr(69), "Status\xb1\xb1\xb1\xb1\xb1");
    EXPECT_EQ(rowText(screen, 49), std::string(80, '\xb1'));
    EXPECT_EQ(+screen.at(79, 49).background, +c::kDarkBlue);
}

// A screen width and the complete rows expected at that width.
struct WidthCase {
    const char* name;
    int columns;
    std::vector<std::string> rows;
};

class Widths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Widths, LinesWrapAndCursorStopsAtTheScreenWidth)
{
    const WidthCase& tc = GetParam();
    const std::string line(140, 'w');
    // The 140 letters show where lines wrap, and the R, sent to column 999 of the first row, shows
    // where the cursor is stopped.
    const Screen screen = AnsiRenderer().interpret(line + "\x1b[1;999HR", tc.columns);
    // An assertion, because comparing rows makes little sense once their number is wrong.
    ASSERT_EQ(screen.rows(), static_cast<long long>(tc.rows.size()));
    for (std::size_t row = 0; row < tc.rows.size(); ++row)
        EXPECT_EQ(rowText(screen, static_cast<long long>(row)), tc.rows[row]) << "row " << row;
}

// At 80 columns the line splits into 80 and 60, and R replaces the last w of row 0; at 132 it
// splits into 132 and 8. At 160 it fits, and 19 empty cells lie between the last w and the R in
// column 159. A requested width of 999 gives the same picture as 160, the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Viewer, Widths,
    ::testing::Values(
        WidthCase{"Eighty", 80, {std::string(79, 'w') + "R", std::string(60, 'w')}},
        WidthCase{"OneThirtyTwo", 132, {std::string(131, 'w') + "R", std::string(8, 'w')}},
        WidthCase{"OneSixty", 160, {std::string(140, 'w') + std::string(19, '.') + "R"}},
        WidthCase{"PastTheWidestIsTheWidest", 999, {std::string(140, 'w') + std::string(19, '.') + "R"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glyphos::viewer
