/*
 * Checks how the list of carbon copy names is parsed from text and how it survives being written
 * and read back.
 */
#include "replies/carbon_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvelo::replies {
namespace {

// X and the blank line are dropped as too short, 120 letters are cut to 99, and the last name
// needs no line end.
TEST(NameFile, KeepsNamesLongerThanOneCharacterCutTo99)
{
    const std::string file = "Bob\r\nX\r\n\r\n" + std::string(120, 'n') + "\nLast";
    EXPECT_EQ(parseNameFile(file), (std::vector<std::string>{"Bob", std::string(99, 'n'), "Last"}));
}

// CP437 names go out as UTF-8 with CR LF ends and come back unchanged.
TEST(NameFile, WritesUtf8AndReadsBackTheSameCp437Names)
{
    testing::TempDir dir;
    const std::vector<std::string> names = {"J\x81rgen M\x81ller", "Ann"};
    ASSERT_TRUE(writeNameFile(dir / "CCList.TXT", names));
    EXPECT_EQ(dir.read("CCList.TXT"), "J\xC3\xBCrgen M\xC3\xBCller\r\nAnn\r\n");
    EXPECT_EQ(readNameFile(dir / "cclist.txt"), names) << "found without regard to case";
    EXPECT_FALSE(readNameFile(dir / "missing.txt").has_value());
}

} // namespace
} // namespace tarvelo::replies
