/*
 * Feeds CONTROL.DAT texts to a ControlDatReader and checks the fields it hands back. Each case
 * goes into a temporary file, and the reader moves forward through it: head, conference count,
 * number and name pairs, then the three reader file names. The calls must keep that order, because
 * each takes up the text where the one before it stopped. A line taken too many or too few would
 * shift the fields after it, so the checks at the end also guard the line counting at the start.
 */
#include "qwk/control_dat.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarvelo::qwk {
namespace {

struct ControlCase {
    const char* name;
    std::string text;
    ControlHead head;
    std::vector<std::string> conferences; // "number:name"
    std::array<std::string, 3> readerFiles;
};

std::string lines(std::initializer_list<std::string_view> all, std::string_view end = "\r\n")
{
    std::string out;
    for (const auto line : all)
        out += std::string(line) + std::string(end);
    return out;
}

// The count line holds one less than the number of pairs: "1" in the plain case gives two
// conferences, "0" gives one. Cuts differ by field, so 300 letters B become 62 and "123456789"
// keeps 8 digits. A conference number of "abc" reads as 0, and a reader file name with a path in
// it, such as "sub/NEWS", comes back empty.
const ControlCase kCases[] = {
    {"plain",
     lines({"Board", "City", "555", "Sysop", "0,BBSID", "03-17-2024,21:05:00", "John Doe", "", "0", "3", "1",
            "1", "General", "2", "Local", "WELCOME", "NEWS", "GOODBYE"}),
     {"Board", "Sysop", "0", "BBSID", "John Doe"},
     {"1:General", "2:Local"},
     {"WELCOME", "NEWS", "GOODBYE"}},
    {"long lines cut to their fields and shift nothing",
     lines({std::string(300, 'B'), std::string(200, 'c'), "555", std::string(90, 'S'), "123456789,ABCDEFGHIJ",
            "date", std::string(60, 'U') + "   ", "", "0", "3", "0", "7", std::string(80, 'T'), "LONGNAME.TXT1",
            "NEWS", "BYE"}),
     {std::string(62, 'B'), std::string(40, 'S'), "12345678", "ABCDEFGH", std::string(42, 'U')},
     {"7:" + std::string(49, 'T')},
     {"LONGNAME.TXT", "NEWS", "BYE"}},
    {"LF line ends, blanks and controls trimmed where fields say",
     lines({"Board \x07", "", "", "Sysop", "42 ,ID\x01rest", "", "Jane   \x1B", "", "", "", "1", "  007  ",
            "Area seven  \t", "abc", "", "../ESCAPE", "sub/NEWS", ".."},
           "\n"),
     {"Board ", "Sysop", "42", "ID", "Jane"},
     {"7:Area seven", "0:"},
     {"", "", ""}},
    {"ends early",
     lines({"Board", "City", "555", "Sysop", "0,BBSID", "date", "John"}),
     {"Board", "Sysop", "0", "BBSID", "John"},
     {},
     {"", "", ""}},
    {"no line end at all and Ctrl-Z ends the file",
     "Board\r\n\r\n\r\nSysop\r\n0,XY\r\n\r\nMe\r\n\r\n\r\n\r\n0\r\n5\r\nFive\x1AGARBAGE\r\nMORE",
     {"Board", "Sysop", "0", "XY", "Me"},
     {"5:Five"},
     {"", "", ""}},
};

class ControlDat : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlDat, ReadsEachFieldFromItsOwnLine)
{
    const ControlCase& c = GetParam();
    testing::TempDir dir;
    ControlDatReader reader(dir.write("CONTROL.DAT", c.text));
    ASSERT_TRUE(reader.isOpen());
    const ControlHead head = reader.readHead();
    EXPECT_EQ(head.systemName, c.head.systemName);
    EXPECT_EQ(head.sysopName, c.head.sysopName);
    EXPECT_EQ(head.registration, c.head.registration);
    EXPECT_EQ(head.bbsId, c.head.bbsId);
    EXPECT_EQ(head.userName, c.head.userName);

    std::vector<std::string> conferences;
    const std::int64_t count = reader.readConferenceCount();
    for (std::int64_t i = 0; i < count; ++i) {
        const auto conference = reader.nextConference();
        // The count may promise more pairs than the text holds, so running out of pairs also ends
        // the loop.
        if (!conference)
            break;
        conferences.push_back(conference->number + ":" + conference->name);
    }
    EXPECT_EQ(conferences, c.conferences);
    EXPECT_EQ(reader.readReaderFiles(), c.readerFiles);
}

// GoogleTest takes letters, digits and underscores in these names, so "ends early" becomes
// "ends_early".
INSTANTIATE_TEST_SUITE_P(Cases, ControlDat, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char ch : std::string_view(info.param.name))
        name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
    return name;
});

} // namespace
} // namespace tarvelo::qwk
