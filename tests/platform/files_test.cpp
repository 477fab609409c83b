/*
 * Pins down how names are matched against DOS-style patterns and looked up without regard to case
 * on a file system that keeps names differing only in case apart. The pattern table runs through
 * one parameterized test, while the lookup tests build a small tree in a fresh temporary
 * directory. Paths that are found carry the spelling on disk, not the one asked for. The path
 * helpers at the end work on text alone.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarvelo::platform {
namespace {

using tarvelo::testing::TempDir;
namespace fs = std::filesystem;

struct PatternCase {
    const char* name;
    const char* file;
    const char* pattern;
    bool matches;
};

class DosPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DosPattern, Matches)
{
    const auto& c = GetParam();
    EXPECT_EQ(matchesDosPattern(c.file, c.pattern), c.matches) << c.file << " vs " << c.pattern;
}

// A pattern that ends in a dot takes only names without an extension, so TQ*. accepts TQ4K2ZQ1 but
// not TQ4K2ZQ1.rpy. A question mark at the end may match nothing, so *.UP? accepts TESTBW.UP, but
// not the two characters in TESTBW.UPLX.
INSTANTIATE_TEST_SUITE_P(Table, DosPattern, ::testing::Values(
    PatternCase{"ExtensionIgnoresCase", "testbw.inf", "*.INF", true},
    PatternCase{"OtherExtension", "TESTBW.MIX", "*.INF", false},
    PatternCase{"ExtensionMustBeWhole", "TESTBW.INFO", "*.INF", false},
    PatternCase{"NoExtensionPatternTakesBareName", "TQ4K2ZQ1", "TQ*.", true},
    PatternCase{"NoExtensionPatternRefusesExtension", "TQ4K2ZQ1.rpy", "TQ*.", false},
    PatternCase{"NoExtensionPatternNeedsPrefix", "XQ4K2ZQ1", "TQ*.", false},
    PatternCase{"NoExtensionPatternIgnoresCase", "tqabc", "TQ*.", true},
    PatternCase{"QuestionMarkOneChar", "TESTBW.UPL", "*.UP?", true},
    PatternCase{"QuestionMarkLowerCase", "testbw.upi", "*.UP?", true},
    PatternCase{"TrailingQuestionMarkMayMatchNothing", "TESTBW.UP", "*.UP?", true},
    PatternCase{"QuestionMarkNotTwoChars", "TESTBW.UPLX", "*.UP?", false},
    PatternCase{"StarDotStarTakesAll", "TESTBW.FTI", "*.*", true},
    PatternCase{"StarDotStarTakesBareName", "README", "*.*", true},
    PatternCase{"PrefixStarDotStar", "BLT12.ANS", "BLT*.*", true},
    PatternCase{"PrefixStarDotStarBareName", "blt0", "BLT*.*", true},
    PatternCase{"PrefixStarDotStarOtherPrefix", "BULLET.ANS", "BLT*.*", false},
    PatternCase{"ReplyDirectory", "TESTBW.rpy", "*.rpy", true},
    PatternCase{"ExactName", "Personal.Idx", "PERSONAL.IDX", true},
    PatternCase{"PacketDays", "TESTBW.SU1", "*.SU?", true}),
    [](const auto& info) { return std::string(info.param.name); });

class Files : public ::testing::Test {
protected:
    TempDir tmp;
};

TEST_F(Files, FindEntriesFiltersByKindSkipsLinksAndSortsDeterministically)
{
    tmp.write("b.INF", "");
    tmp.write("A.inf", "");
    tmp.write("a.INF", "");
    tmp.write("C.Inf", "");
    tmp.write("other.MIX", "");
    tmp.makeDir("D.INF");
    fs::create_symlink(tmp / "b.INF", tmp / "link.INF");

    // A.inf and a.INF are equal apart from case, so their order needs a tie-break, and the
    // upper-case spelling comes first. link.INF is left out although it leads to a regular file.
    EXPECT_EQ(findEntries(tmp.path(), "*.INF", EntryKind::File),
              (std::vector<std::string>{"A.inf", "a.INF", "b.INF", "C.Inf"}));
    EXPECT_EQ(findEntries(tmp.path(), "*.INF", EntryKind::Directory),
              std::vector<std::string>{"D.INF"});
    // Five are the four INF files and other.MIX; the directory and the link do not count.
    EXPECT_EQ(findEntries(tmp.path(), "*.*", EntryKind::File).size(), 5u);
    EXPECT_TRUE(findEntries(tmp / "missing", "*.*", EntryKind::File).empty());
}

TEST_F(Files, FindNoCasePrefersTheExactName)
{
    tmp.write("TESTBW.New", "mine");
    tmp.write("testbw.new", "peer");
    EXPECT_EQ(findNoCase(tmp.path(), "TESTBW.New"), tmp / "TESTBW.New");
    EXPECT_EQ(findNoCase(tmp.path(), "testbw.new"), tmp / "testbw.new");
    // No exact match: the first in listing order, the same on every machine.
    EXPECT_EQ(findNoCase(tmp.path(), "TestBW.NEW"), tmp / "TESTBW.New");
    EXPECT_EQ(findNoCase(tmp.path(), "TESTBW.New", EntryKind::Directory), std::nullopt);
}

TEST_F(Files, FindNoCaseRefusesNamesThatLeaveTheDirectory)
{
    tmp.write("inner/CONTROL.DAT", "");
    tmp.write("secret", "");
    EXPECT_EQ(findNoCase(tmp / "inner", "../secret"), std::nullopt);
    EXPECT_EQ(findNoCase(tmp / "inner", ".."), std::nullopt);
    // A separator is refused even when the path exists below the directory. resolveNoCase takes a
    // whole path instead and corrects the spelling of its last part.
    EXPECT_EQ(findNoCase(tmp.path(), "inner/control.dat"), std::nullopt);
    EXPECT_EQ(resolveNoCase(tmp / "inner" / "control.dat"), tmp / "inner" / "CONTROL.DAT");
}

TEST_F(Files, ExistenceAndSizeComeFromTheSearch)
{
    tmp.write("MESSAGES.DAT", std::string(384, 'x'));
    tmp.makeDir("FOLDER.DAT");
    fs::create_symlink(tmp / "MESSAGES.DAT", tmp / "LINK.DAT");

    EXPECT_TRUE(fileExists(tmp / "messages.dat"));
    EXPECT_EQ(fileSize(tmp / "Messages.Dat"), 384u);
    EXPECT_FALSE(fileExists(tmp / "FOLDER.DAT"));
    // A directory and a missing file both give 0, so the size alone does not tell them from an
    // empty file.
    EXPECT_EQ(fileSize(tmp / "FOLDER.DAT"), 0u);
    EXPECT_FALSE(fileExists(tmp / "LINK.DAT"));
    EXPECT_FALSE(fileExists(tmp / "NONE.DAT"));
    EXPECT_EQ(fileSize(tmp / "NONE.DAT"), 0u);
}

TEST(Paths, JoinAndFolderRule)
{
    EXPECT_EQ(joinPath("/tmp/TQ1", "TESTBW.INF"), fs::path("/tmp/TQ1/TESTBW.INF"));
    EXPECT_EQ(joinPath("/tmp/TQ1/", "TESTBW.INF"), fs::path("/tmp/TQ1/TESTBW.INF"));
    // An empty folder must not add a separator, or the relative name would turn into one at the
    // root.
    EXPECT_EQ(joinPath("", "TESTBW.INF"), fs::path("TESTBW.INF"));

    EXPECT_EQ(withFolderSeparator(""), "");
    EXPECT_EQ(withFolderSeparator("/mail"), "/mail/");
    EXPECT_EQ(withFolderSeparator("/mail/"), "/mail/");

    EXPECT_EQ(fileNameOf("/mail/TESTBW.SU1"), "TESTBW.SU1");
    EXPECT_EQ(fileNameOf("TESTBW.SU1"), "TESTBW.SU1");
}

TEST(Paths, PlainFileNames)
{
    EXPECT_TRUE(isPlainFileName("TESTBW.INF"));
    EXPECT_TRUE(isPlainFileName("..hidden"));
    for (std::string_view bad : {"", ".", "..", "a/b", "..\\x", "/etc/passwd"})
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
    // The explicit length of 3 keeps the zero byte in the view; without it the view would end
    // there and only "a" would be tested.
    EXPECT_FALSE(isPlainFileName(std::string_view("a\0b", 3)));
}

} // namespace
} // namespace tarvelo::platform
