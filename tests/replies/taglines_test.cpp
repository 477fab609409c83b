/*
 * Covers the tagline code from file to message: cutting a tagline file or pick list into pieces,
 * filling in macros, building the sorted list for a packet, drawing a random entry, appending to a
 * user's file and finding a tagline in message text. Expected pieces are CP437 bytes, the form
 * parseTaglines returns, while the file itself may be UTF-8. Tests that need a date or time pass
 * in one from fixedClock, so the result does not depend on when they run.
 */
#include "replies/taglines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvelo::replies {
namespace {

// Takes year and month as people write them and shifts them to the bases of tm, so 2026 and 12 are
// stored as 126 and 11. Weekday and day of the year stay 0, because nothing here normalizes the
// value.
std::tm fixedClock(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

TEST(TaglineFile, SkipsCommentsAndEmptyLinesAndReadsIn79CharacterPieces)
{
    // 82 characters: the first 79 make one piece and "bcd" the next, so a long line is split and
    // loses nothing.
    const std::string longLine = std::string(79, 'a') + "bcd";
    const std::string file = "First one\r\n"
                             "; a comment\r\n"
                             "[comment] lower case too\r\n"
                             "[HANCOCK] signed\r\n"
                             "\r\n" +
                             longLine + "\r\n" +
                             "cut\rat the CR\r\n"
                             "last without line end";
    // The three comment-like lines and the empty one leave no entry. A bare CR ends the piece, and
    // the rest of that line is dropped.
    const std::vector<std::string> expected = {"First one", std::string(79, 'a'), "bcd", "cut",
                                               "last without line end"};
    EXPECT_EQ(parseTaglines(file), expected);
}

TEST(TaglineFile, Utf8IsReadAsCp437AndOtherBytesAreCp437Already)
{
    // C3 BC becomes 81 and C3 9F becomes E1. The last letter is written as \x65 because a plain e
    // after \x9F would be taken as one more hex digit of the escape.
    EXPECT_EQ(parseTaglines("Gr\xC3\xBC\xC3\x9F\x65\n"), std::vector<std::string>{"Gr\x81\xE1\x65"});
    EXPECT_EQ(parseTaglines("Gr\x81\xE1\x65\n"), std::vector<std::string>{"Gr\x81\xE1\x65"});
}

TEST(TaglineFile, PickListKeepsOnlyNonEmptyPieces)
{
    EXPECT_EQ(parsePickList("Bob\r\n\r\n;not a comment here\r\n"),
              (std::vector<std::string>{"Bob", ";not a comment here"}));
}

struct MacroCase {
    const char* name;
    const char* line;
    const char* to;
    const char* expected;
};

class TaglineMacros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(TaglineMacros, Expand)
{
    const MacroCase& c = GetParam();
    EXPECT_EQ(expandTaglineMacros(c.line, c.to, fixedClock(2026, 12, 5, 9, 7, 3)), c.expected);
}

// With a one-word name @FN@ becomes empty, while @LN@ gives the whole word. The day has no leading
// zero but the hour does.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaglineMacros,
    ::testing::Values(MacroCase{"FirstName", "Hi @FN@!", "Jane Doe", "Hi Jane!"},
                      MacroCase{"FirstNameOfOneWord", "Hi @FN@!", "Jane", "Hi !"},
                      MacroCase{"LastName", "@LN@/@N@", "Jane Doe", "Doe/Jane Doe"},
                      MacroCase{"LastNameOfOneWord", "@LN@", "Sysop", "Sysop"},
                      MacroCase{"DateTwoDigitYear", "@D@", "x", "5 Dec 26"},
                      MacroCase{"DateParts", "@DD@ @DM@ @DY@", "x", "5 Dec 26"},
                      MacroCase{"Time", "@T@", "x", "09:07:03"},
                      MacroCase{"OnlyFirstOccurrence", "@N@ @N@", "Al", "Al @N@"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaglineMacros, YearsBefore2000ShowTwoDigitsToo)
{
    // tm_year is 95 here and 105 in the next check, so the year has to be reduced to its last two
    // digits and padded.
    EXPECT_EQ(taglineDate(fixedClock(1995, 12, 15, 0, 0, 0)), "15 Dec 95");
    EXPECT_EQ(taglineDate(fixedClock(2005, 1, 1, 0, 0, 0)), "1 Jan 05");
}

TEST(TagList, IsCutToThePacketKindsWidthAndSortedWithoutRegardToCase)
{
    const std::string tagline65(65, 't');
    const std::tm now = fixedClock(2026, 1, 1, 0, 0, 0);
    const std::vector<std::string> lines = {"beta", tagline65, "Alpha", "alpha"};
    // Alpha and alpha are equal without case and are expected in their input order. The 65
    // characters are cut to 57 for QWK, while Blue Wave below allows 70.
    const std::vector<std::string> qwk = {"Alpha", "alpha", "beta", tagline65.substr(0, 57)};
    EXPECT_EQ(buildTagList(lines, "Jo", PacketKind::Qwk, now), qwk);
    EXPECT_EQ(buildTagList({std::string(80, 'b')}, "Jo", PacketKind::BlueWave, now),
              std::vector<std::string>{std::string(70, 'b')});
}

TEST(TagList, RandomIndexScalesTheDrawAndStaysInRange)
{
    EXPECT_EQ(randomTagIndex(10, 0), 0u);
    // 16383 * 10 / 32768 is just under 5 and is cut to 4. A divisor of 32767 would turn the
    // highest draw into 10, one past the last index.
    EXPECT_EQ(randomTagIndex(10, 16383), 4u);
    EXPECT_EQ(randomTagIndex(10, 32767), 9u);
    EXPECT_EQ(randomTagIndex(1, 32767), 0u);
}

TEST(TaglineFileAppend, KeepsTheFilesEncoding)
{
    testing::TempDir dir;
    const auto fresh = dir / "new.txt";
    // A file that does not exist yet is started in UTF-8, so the CP437 text is converted on its
    // way out.
    ASSERT_TRUE(appendToUserFile(fresh, "Gr\x81\xE1\x65"));
    EXPECT_EQ(testing::readFileBytes(fresh), "Gr\xC3\xBC\xC3\x9F\x65\r\n");

    // A lone 81 is not valid UTF-8, so this file counts as CP437 and the new line is added byte
    // for byte.
    const auto old = dir.write("old.txt", "M\x81nchen\r\n");
    ASSERT_TRUE(appendToUserFile(old, "Gr\x81\xE1\x65"));
    EXPECT_EQ(testing::readFileBytes(old), "M\x81nchen\r\nGr\x81\xE1\x65\r\n");
    EXPECT_EQ(parseTaglines(testing::readFileBytes(old)),
              (std::vector<std::string>{"M\x81nchen", "Gr\x81\xE1\x65"}));

    EXPECT_FALSE(appendToUserFile({}, "x"));
}

struct SearchCase {
    const char* name;
    std::string text;
    std::optional<std::string> candidate;
    std::string rest;
};

// The capital L keeps this fixture's name apart from TaglineSearch, the result type.
class TagLineSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TagLineSearch, FindsTheCandidate)
{
    const SearchCase& c = GetParam();
    const TaglineSearch found = searchTagline(c.text);
    EXPECT_EQ(found.candidate, c.candidate);
    EXPECT_EQ(found.rest, c.rest);
}

// On a hit, rest starts at the line end after the candidate. After a candidate that is too short
// it starts right behind the marker, so " ab" is still in it. Five characters or fewer come back
// whole, even when they hold a marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagLineSearch,
    ::testing::Values(
        SearchCase{"Dots", "Body\r\n... Tagline here\r\nmore", "Tagline here", "\r\nmore"},
        SearchCase{"DotsWinOverAnEarlierOrigin", "B\r\n * Origin: X\r\n... Tag one", "Tag one", ""},
        SearchCase{"Box", "Body\r\n \xFE Boxed tag\r\n", "Boxed tag", "\r\n"},
        SearchCase{"StarWithBoxInside", "Body\r\n * RM \xFE Inner tag", "Inner tag", ""},
        SearchCase{"TearLineTakesTheNextLine", "Body\r\n---\r\n Next line\r\n", "Next line", "\r\n"},
        SearchCase{"TearLineWithText", "Body\r\n--- Tosser 1.0\r\n", "Tosser 1.0", "\r\n"},
        SearchCase{"ShortCandidateMovesOn", "Body\r\n... ab\r\nrest", std::nullopt, " ab\r\nrest"},
        SearchCase{"NoMarker", "Just a body\r\n", std::nullopt, "Just a body\r\n"},
        SearchCase{"FiveCharactersOrFewer", "\r\n...", std::nullopt, "\r\n..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagLineSearch, NextSearchContinuesAfterTheLastCandidate)
{
    const TaglineSearch first = searchTagline("x\r\n... First tag\r\n... Second tag");
    ASSERT_EQ(first.candidate, "First tag");
    EXPECT_EQ(searchTagline(first.rest).candidate, "Second tag");
}

} // namespace
} // namespace tarvelo::replies
