// Twit filters: which lines of a filter file hide which messages.

#include <gtest/gtest.h>

#include "reading/twit_filter.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

// The contents of a filter file, a sender and whether that sender is hidden. The file is a
// std::string because one case contains a zero byte.
struct FilterCase {
    const char* name;
    std::string file;
    std::string from; // CP437
    bool filtered;
};

// Joins the fixture's store and scratch folder with the case table.
class FromFilter : public ReadingTest, public ::testing::WithParamInterface<FilterCase> {};

// Works on a bare record with a sender; no packet is opened, as the filter needs just the settings
// and the header.
TEST_P(FromFilter, HidesWholeNamesLetterCaseAside)
{
    const FilterCase& c = GetParam();
    setFilter(settings::key::FromFilter, c.file);
    bluewave::FtiRecord record;
    record.setFrom(c.from);
    EXPECT_EQ(isFiltered(store_, record), c.filtered);
}

// The o umlaut is byte 94 in CP437 and C3 B6 in UTF-8, so both kinds of file have to match the
// same packet name, and the capital C3 96 has to fold to it. The line of 79 x followed by a name
// would hide Alice if a reader split it there. The binary line gives its length of 8, as its first
// byte is zero and would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Reading, FromFilter,
    ::testing::Values(
        FilterCase{"ExactOtherCase", "alice smith\n", "Alice Smith", true},
        FilterCase{"PrefixOnly", "Alice\n", "Alice Smith", false},
        FilterCase{"LongerEntry", "Alice Smithers\n", "Alice Smith", false},
        FilterCase{"CrLfLines", "Bob\r\nAlice Smith\r\n", "Alice Smith", true},
        FilterCase{"LastLineWithoutEnd", "Bob\nAlice Smith", "Alice Smith", true},
        FilterCase{"BlankLinesHideNothing", "\n\r\nBob\n", "", false},
        FilterCase{"Utf8File", "J\xC3\xB6rg\n", "J\x94rg", true},
        FilterCase{"Utf8FileOtherCase", "J\xC3\x96RG\n", "J\x94rg", true},
        FilterCase{"Cp437File", "J\x94rg\n", "J\x94rg", true},
        FilterCase{"LongLineIsOneEntry", std::string(79, 'x') + "Alice Smith\n", "Alice Smith", false},
        FilterCase{"VeryLongLineAndBinary",
                   std::string(100000, 'y') + "\n" + std::string("\0\xff\x01junk\n", 8) + "Alice Smith\n",
                   "Alice Smith", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, ToAndSubjectListsCountAndMissingFilesFilterNothing)
{
    bluewave::FtiRecord record;
    record.setFrom("Alice");
    record.setTo("Bob");
    record.setSubject("Buy now");

    store_.set(settings::key::FromFilter, (dir_ / "missing.txt").string());
    EXPECT_FALSE(isFiltered(store_, record));
    setFilter(settings::key::ToFilter, "BOB\n");
    EXPECT_TRUE(isFiltered(store_, record));
    // Switched off first, or Bob would go on hiding the record and the subject filter would prove
    // nothing.
    store_.set(settings::key::ToFilter, "");
    setFilter(settings::key::SubjectFilter, "buy now\n");
    EXPECT_TRUE(isFiltered(store_, record));
    // Read at every test: an edited file counts at once.
    setFilter(settings::key::SubjectFilter, "sell\n");
    EXPECT_FALSE(isFiltered(store_, record));
}

} // namespace
} // namespace tarvelo::reading::test
