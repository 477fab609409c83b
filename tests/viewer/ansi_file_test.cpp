/*
 * Checks how a text file is brought into memory for the viewer: read up to a size limit, freed of
 * a SAUCE trailer, and its line ends counted. The trailer cases call lengthWithoutSauce on strings
 * built here, while the loading tests go through real files in a temporary directory. A failed
 * load is reported in the result itself, with loaded false, no bytes and a count of zero.
 */
#include "viewer/ansi_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace glyphos::viewer {
namespace {

using tarvelo::testing::TempDir;

std::string sauceRecord(unsigned char commentLines)
{
    std::string record = "SAUCE00";
    // The record is always 128 bytes long and is recognised by its position at the very end of the
    // file; byte 104 holds the number of comment lines.
    record.resize(128, ' ');
    record[104] = static_cast<char>(commentLines);
    return record;
}

struct SauceCase {
    const char* name;
    std::string file;
    std::string shown;
};

class Sauce : public ::testing::TestWithParam<SauceCase> {};

TEST_P(Sauce, TrailerIsNotPartOfTheText)
{
    const std::string& file = GetParam().file;
    EXPECT_EQ(std::string(file.substr(0, lengthWithoutSauce(file))), GetParam().shown);
}

// Ends in CR LF so that the cases show the line end staying while the end-of-file mark before a
// trailer goes.
const std::string kArt = "\x1b[31m\xdb\xdb\r\n";

// A comment block is COMNT plus 64 bytes a line, so two lines take 5 + 128. A count of 3 would
// need 197 bytes where only the 9 of kArt precede the record, and the start must not wrap below
// zero. Without a record, even the 0x1A stays.
INSTANTIATE_TEST_SUITE_P(
    Viewer, Sauce,
    ::testing::Values(
        SauceCase{"NoRecord", kArt + "\x1a", kArt + "\x1a"},
        SauceCase{"RecordAfterEofMark", kArt + "\x1a" + sauceRecord(0), kArt},
        SauceCase{"RecordWithoutEofMark", kArt + sauceRecord(0), kArt},
        SauceCase{"CommentBlock",
                  kArt + "\x1a" + "COMNT" + std::string(128, 'c') + sauceRecord(2), kArt},
        // A count that does not match a COMNT block leaves the bytes before the record.
        SauceCase{"CommentCountWithoutBlock", kArt + sauceRecord(3), kArt},
        SauceCase{"RecordOnly", sauceRecord(0), ""},
        SauceCase{"IdNotAtRecordStart", sauceRecord(0) + "y", sauceRecord(0) + "y"},
        SauceCase{"ShorterThanRecord", "SAUCE00", "SAUCE00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiFile, LoadsWholeFileWithoutTrailer)
{
    TempDir dir;
    std::string big;
    for (int i = 0; big.size() < 100'000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    const auto file = dir.write("BIG.ANS", big + "\x1a" + sauceRecord(0));
    const AnsiText text = loadAnsiFile(file);
    EXPECT_TRUE(text.loaded);
    EXPECT_EQ(text.bytes, big);
    // Lines are counted on the text alone, after the mark and the trailer are gone.
    EXPECT_EQ(text.lineCount, countLineEnds(big));
}

TEST(AnsiFile, StopsAtTheCeiling)
{
    TempDir dir;
    const AnsiText text = loadAnsiFile(dir.write("a.ans", "0123456789ABCDEF"), 10);
    EXPECT_EQ(text.bytes, "0123456789");
}

TEST(AnsiFile, MissingOrDirectoryIsNotLoaded)
{
    TempDir dir;
    // On Linux a directory can be opened and only reading it fails, so a successful open is not
    // proof of a file.
    for (const auto& path : {dir / "none.ans", dir.path()}) {
        const AnsiText text = loadAnsiFile(path);
        EXPECT_FALSE(text.loaded) << path;
        EXPECT_TRUE(text.bytes.empty());
        EXPECT_EQ(text.lineCount, 0);
    }
}

TEST(AnsiFile, LineEndsCountCrAndLoneLf)
{
    EXPECT_EQ(countLineEnds(""), 0);
    EXPECT_EQ(countLineEnds("a\r\nb\r\n"), 2);
    EXPECT_EQ(countLineEnds("a\nb\nc"), 2);
    // Gives 4: the first LF, the lone CR, the CR LF pair as one, and the last LF.
    EXPECT_EQ(countLineEnds("\na\rb\r\n\n"), 4);
}

} // namespace
} // namespace glyphos::viewer
