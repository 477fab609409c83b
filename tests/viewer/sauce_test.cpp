/*
 * Checks how a SAUCE record at the end of an art file is read, interpreted and listed. The tests
 * fill a Fields value, turn it into bytes with sauceBytes, and compare what readSauce, the
 * accessors of its result and describeSauce make of them. The last test takes the whole path from
 * a file on disk through loadAnsiFile to a drawn screen, where the record's width decides the
 * wrapping.
 */
#include "viewer/sauce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "viewer/ansi_file.h"
#include "viewer/ansi_render.h"

namespace glyphos::viewer {
namespace {

using namespace std::string_literals;
using tarvelo::testing::TempDir;

// The defaults make a valid record for plain 80-column character art, so a test sets only the
// fields it is about.
struct Fields {
    std::string title = "Untitled";
    std::string author = "nobody";
    std::string group = "none";
    std::string date = "19960315";
    std::uint32_t fileSize = 0;
    std::uint8_t dataType = 1; // character
    std::uint8_t fileType = 1; // ANSi
    std::uint16_t width = 80;
    std::uint16_t lines = 25;
    std::uint8_t flags = 0;
    std::string font = "IBM VGA";
    std::vector<std::string> comments;
    // Fills the unused end of the title, author, group and date. Records are found with either
    // blanks or NULs there, and both have to read back without the filling.
    char padding = ' ';
};

// Adds a full width of padding and then cuts to the width, so exactly that many bytes are replaced
// and the record keeps its length. "ABC" at width 5 becomes "ABC" and two padding characters, and
// a longer text loses its end.
void put(std::string& record, std::size_t offset, std::size_t width, const std::string& text, char padding)
{
    record.replace(offset, width, (text + std::string(width, padding)).substr(0, width));
}

// Writes the lowest byte first: 4321 is 0x10E1, so four bytes come out as E1 10 00 00.
void putNumber(std::string& record, std::size_t offset, std::size_t bytes, std::uint32_t value)
{
    for (std::size_t i = 0; i < bytes; ++i)
        record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The optional COMNT block and the 128-byte record, byte by byte.
std::string sauceBytes(const Fields& f)
{
    // Starting from zeros leaves the bytes that no line below sets, 100 to 103, at zero.
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    put(record, 7, 35, f.title, f.padding);
    put(record, 42, 20, f.author, f.padding);
    put(record, 62, 20, f.group, f.padding);
    put(record, 82, 8, f.date, f.padding);
    putNumber(record, 90, 4, f.fileSize);
    record[94] = static_cast<char>(f.dataType);
    record[95] = static_cast<char>(f.fileType);
    putNumber(record, 96, 2, f.width);
    putNumber(record, 98, 2, f.lines);
    // The count is a single byte, so a test can give at most 255 comment lines. It has to agree
    // with the block built below, because the block stands before the record and its length
    // follows from this count.
    record[104] = static_cast<char>(f.comments.size());
    record[105] = static_cast<char>(f.flags);
    // The font is filled with NULs whatever f.padding says.
    put(record, 106, 22, f.font, '\0');
    std::string block;
    // Without comments there is no block at all, not even its id. Three comments give 5 + 3 * 64 =
    // 197 bytes ahead of the record.
    if (!f.comments.empty()) {
        block = "COMNT";
        for (const std::string& line : f.comments)
            block += (line + std::string(64, ' ')).substr(0, 64);
    }
    return block + record;
}

TEST(Sauce, ReadsEveryField)
{
    Fields f;
    f.title = "Dragon's Lair";
    f.author = "Vexx";
    f.group = "Blocktronics";
    f.date = "19960315";
    f.fileSize = 4321;
    f.width = 132;
    f.lines = 40;
    f.flags = 0x01 | 0x04 | 0x10; // iCE, 9-pixel letters, square pixels
    f.font = "IBM VGA";
    // The empty line in the middle must survive as an entry of its own, which shows that lines are
    // taken by position and not dropped when blank.
    f.comments = {"First line of the comment", "", "third"};
    const std::string art = "\x1b[0mhello\r\n";
    const auto sauce = readSauce(art + "\x1a" + sauceBytes(f));
    ASSERT_TRUE(sauce);
    EXPECT_EQ(sauce->title, "Dragon's Lair");
    EXPECT_EQ(sauce->author, "Vexx");
    EXPECT_EQ(sauce->group, "Blocktronics");
    EXPECT_EQ(sauce->date, "19960315");
    EXPECT_EQ(sauce->fileSize, 4321u);
    EXPECT_EQ(sauce->tinfo1, 132);
    EXPECT_EQ(sauce->tinfo2, 40);
    EXPECT_EQ(sauce->fontName, "IBM VGA");
    EXPECT_EQ(sauce->comments, (std::vector<std::string>{"First line of the comment", "", "third"}));
    // The art is 11 bytes: four for the escape sequence, five letters, CR and LF. Neither the 0x1A
    // nor the comment block may count as text.
    EXPECT_EQ(sauce->textLength, art.size());
    EXPECT_EQ(sauce->screenColumns(), 132);
    EXPECT_TRUE(sauce->iceColours());
    EXPECT_EQ(sauce->letterSpacing(), LetterSpacing::NinePixels);
    EXPECT_EQ(sauce->aspectRatio(), AspectRatio::Square);
}

TEST(Sauce, NulPaddedTextsAndNoComments)
{
    Fields f;
    f.padding = '\0';
    f.title = "ABC";
    // An empty text becomes 20 NULs in the record and has to come back as an empty string.
    f.group = "";
    const auto sauce = readSauce("x"s + sauceBytes(f));
    ASSERT_TRUE(sauce);
    EXPECT_EQ(sauce->title, "ABC");
    EXPECT_EQ(sauce->group, "");
    EXPECT_TRUE(sauce->comments.empty());
    EXPECT_EQ(sauce->textLength, 1u); // no 0x1A before the record
}

TEST(Sauce, NoRecordOrWrongId)
{
    EXPECT_FALSE(readSauce(""));
    // This input is longer than a record, so it is the absent id that turns it down and not the
    // length.
    EXPECT_FALSE(readSauce(std::string(200, 'x')));
    std::string other = sauceBytes(Fields{});
    // Only the version digits differ from a good record, so the version is part of what must
    // match.
    other[5] = '9'; // SAUCE99
    EXPECT_FALSE(readSauce(other));
}

// The first four values go into the record; the rest are the look expected from it.
struct LookCase {
    const char* name;
    std::uint8_t dataType;
    std::uint8_t fileType;
    std::uint16_t width;
    std::uint8_t flags;
    int columns;
    bool ice;
    LetterSpacing spacing;
    AspectRatio ratio;
};

class SauceLook : public ::testing::TestWithParam<LookCase> {};

TEST_P(SauceLook, WidthAndFlagsOfCharacterArtOnly)
{
    const LookCase& tc = GetParam();
    Fields f;
    f.dataType = tc.dataType;
    f.fileType = tc.fileType;
    f.width = tc.width;
    f.flags = tc.flags;
    // The record stands alone here, with no art before it, and must still be found.
    const auto sauce = readSauce(sauceBytes(f));
    ASSERT_TRUE(sauce);
    EXPECT_EQ(sauce->screenColumns(), tc.columns);
    EXPECT_EQ(sauce->iceColours(), tc.ice);
    EXPECT_EQ(sauce->letterSpacing(), tc.spacing);
    EXPECT_EQ(sauce->aspectRatio(), tc.ratio);
}

using LS = LetterSpacing;
using AR = AspectRatio;
// Bits 0x02 and 0x04 choose the letter spacing and 0x08 and 0x10 the aspect ratio; both bits of a
// pair together are invalid, as in 0x06 or 0x1F. A width of 0 falls back to 80 and 1000 is held to
// 160. The last two cases carry a width of 132 and set flags, yet their data or file type makes
// all of it count for nothing.
INSTANTIATE_TEST_SUITE_P(
    Viewer, SauceLook,
    ::testing::Values(
        LookCase{"Plain", 1, 1, 80, 0x00, 80, false, LS::NotGiven, AR::NotGiven},
        LookCase{"Ice", 1, 1, 80, 0x01, 80, true, LS::NotGiven, AR::NotGiven},
        LookCase{"EightPixels", 1, 1, 80, 0x02, 80, false, LS::EightPixels, AR::NotGiven},
        LookCase{"NinePixels", 1, 1, 80, 0x04, 80, false, LS::NinePixels, AR::NotGiven},
        LookCase{"SpacingBothBits", 1, 1, 80, 0x06, 80, false, LS::Invalid, AR::NotGiven},
        LookCase{"Stretched", 1, 1, 80, 0x08, 80, false, LS::NotGiven, AR::Stretched},
        LookCase{"AllFlags", 1, 0, 80, 0x1F, 80, true, LS::Invalid, AR::Invalid},
        LookCase{"Wide", 1, 1, 132, 0, 132, false, LS::NotGiven, AR::NotGiven},
        LookCase{"Narrow", 1, 2, 40, 0, 40, false, LS::NotGiven, AR::NotGiven},
        LookCase{"WidthNotGiven", 1, 1, 0, 0, 80, false, LS::NotGiven, AR::NotGiven},
        LookCase{"WiderThanAnyScreen", 1, 1, 1000, 0, 160, false, LS::NotGiven, AR::NotGiven},
        LookCase{"RipIsNotCharacterArt", 1, 3, 132, 0x01, 80, false, LS::NotGiven, AR::NotGiven},
        LookCase{"BitmapIsNotCharacterArt", 2, 1, 132, 0x05, 80, false, LS::NotGiven, AR::NotGiven}),
    [](const auto& info) { return std::string(info.param.name); });

// Joins the rows into one string, so a single comparison covers labels, values and their order. A
// value may hold line breaks, as the comments do, and "|" still marks where each row ends.
std::string describe(const std::vector<SauceProperty>& rows)
{
    std::string text;
    for (const SauceProperty& row : rows)
        text += row.label + ": " + row.value + "|";
    return text;
}

TEST(Sauce, PropertiesList)
{
    Fields f;
    f.title = "Title";
    f.author = "Author";
    f.group = "Group";
    f.fileSize = 2048;
    f.width = 132;
    f.lines = 50;
    f.flags = 0x01 | 0x02;
    f.comments = {"one", "two"};
    // The size in the record wins over the 9999 passed in as the size on disk.
    EXPECT_EQ(describe(describeSauce(readSauce(sauceBytes(f)), 9999)),
              "Title: Title|Author: Author|Group: Group|Date: 1996-03-15|File size: 2048 bytes|"
              "Size: 132 columns, 50 lines|Font: IBM VGA|iCE colours: yes|Letter spacing: 8 pixels|"
              "Aspect ratio: not given|Comments: one\ntwo|");

    // A date that is not eight digits is shown as written; a zero size is
    // taken from the disk; other kinds of data have no width or flags.
    f.date = "1996";
    f.fileSize = 0;
    f.dataType = 2;
    f.comments.clear();
    // The font row goes along with the size and flag rows, while the comments row stays even when
    // it is empty.
    EXPECT_EQ(describe(describeSauce(readSauce(sauceBytes(f)), 9999)),
              "Title: Title|Author: Author|Group: Group|Date: 1996|File size: 9999 bytes|Comments: |");

    // With no record two rows remain, and a size of one is written in the singular.
    EXPECT_EQ(describe(describeSauce(std::nullopt, 1)), "SAUCE: none|File size: 1 byte|");
}

TEST(Sauce, WideFileLoadsAndDrawsAtItsWidth)
{
    TempDir dir;
    Fields f;
    f.width = 132;
    f.comments = {"made at 132 columns"};
    const std::string row(132, '\xdb');
    // Two full rows follow each other without a line break, so the second lands on its own row
    // only if the screen wraps at 132. At 80 columns the 264 characters would take four rows.
    const std::string art = "\x1b[0;32m" + row + row;
    const std::string bytes = art + "\x1a" + sauceBytes(f);
    const AnsiText text = loadAnsiFile(dir.write("WIDE.ANS", bytes));
    ASSERT_TRUE(text.loaded);
    // The text stops before the 0x1A, while fileSize below counts everything on disk, record and
    // comment block included.
    EXPECT_EQ(text.bytes, art);
    EXPECT_EQ(text.fileSize, bytes.size());
    ASSERT_TRUE(text.sauce);
    EXPECT_EQ(text.sauce->comments, std::vector<std::string>{"made at 132 columns"});

    // The width comes from the record and is passed in by hand, since the renderer is given only
    // the text.
    const Screen screen = AnsiRenderer().interpret(text.bytes, text.sauce->screenColumns());
    EXPECT_EQ(screen.columns(), 132);
    EXPECT_EQ(screen.rows(), 2);
    for (long long r = 0; r < 2; ++r) {
        EXPECT_EQ(screen.at(0, r).byte, 0xDB);
        EXPECT_EQ(screen.at(131, r).byte, 0xDB);
        // Column 132 is one past the last, and asking for it must give an undrawn cell.
        EXPECT_FALSE(screen.at(132, r).drawn());
    }
    // The record's bytes are never drawn.
    EXPECT_FALSE(screen.at(0, 2).drawn());
}

} // namespace
} // namespace glyphos::viewer
