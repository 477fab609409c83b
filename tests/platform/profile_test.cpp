#include "platform/profile.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace tarvelo::platform {
namespace {

using tarvelo::testing::TempDir;
namespace fs = std::filesystem;

class Profile : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path file = tmp / "TARVELO.INI";
    ProfileFile ini{file};
};

TEST_F(Profile, MissingFileReadsAsAbsentAndFirstWriteCreatesFolderAndFile)
{
    ProfileFile nested{tmp / "cfg" / "tarvelo" / "TARVELO.INI"};
    EXPECT_EQ(nested.read("Paths", "Temp Dir"), std::nullopt);
    EXPECT_TRUE(nested.keys("Paths").empty());

    ASSERT_TRUE(nested.write("Paths", "Temp Dir", "/var/tmp"));
    EXPECT_EQ(tmp.read("cfg/tarvelo/TARVELO.INI"), "[Paths]\nTemp Dir=/var/tmp\n");
    EXPECT_EQ(nested.read("paths", "temp dir"), "/var/tmp");
}

TEST_F(Profile, AbsentKeyDiffersFromPresentAndEmpty)
{
    tmp.write("TARVELO.INI", "[Settings]\nQuoteHeader=\n");
    EXPECT_EQ(ini.read("Settings", "QuoteHeader"), "");
    EXPECT_EQ(ini.read("Settings", "Signature"), std::nullopt);
    EXPECT_EQ(ini.read("Other", "QuoteHeader"), std::nullopt);

    ASSERT_TRUE(ini.write("Settings", "Signature", ""));
    EXPECT_EQ(ini.read("Settings", "Signature"), "");
}

TEST_F(Profile, SectionsAndKeysIgnoreCaseAndTheFileKeepsItsSpelling)
{
    tmp.write("TARVELO.INI", "[Pick Lists]\nTaglineFile=old.txt\n");
    EXPECT_EQ(ini.read("PICK LISTS", "TagLineFile"), "old.txt");

    ASSERT_TRUE(ini.write("pick lists", "TagLineFile", "TagLines.txt"));
    EXPECT_EQ(tmp.read("TARVELO.INI"), "[Pick Lists]\nTaglineFile=TagLines.txt\n");
    EXPECT_EQ(ini.keys("Pick Lists"), std::vector<std::string>{"TaglineFile"});
}

TEST_F(Profile, ValuesAreKeptExactlyAsWritten)
{
    const std::string values[] = {"%f%l> ", " lead", "a=b=c", "[not a section]", ";x", "\x82\xC4"};
    for (const std::string& v : values) {
        ASSERT_TRUE(ini.write("Settings", "QuotePrefix", v));
        EXPECT_EQ(ini.read("Settings", "QuotePrefix"), v);
    }
}

TEST_F(Profile, RewriteKeepsCommentsUnknownLinesAndOrder)
{
    tmp.write("TARVELO.INI",
              "; written by hand\n"
              "[Settings]\n"
              "JumpAreas=1\n"
              "this line means nothing\n"
              "\n"
              "[Paths]\n"
              "# another comment\n"
              "ReplyPath=/r\n");
    ASSERT_TRUE(ini.write("Settings", "SaveLast", "2"));
    ASSERT_TRUE(ini.write("Paths", "ReplyPath", "/replies"));
    ASSERT_TRUE(ini.write("Sounds", "Enable Sound", "0"));
    EXPECT_EQ(tmp.read("TARVELO.INI"),
              "; written by hand\n"
              "[Settings]\n"
              "JumpAreas=1\n"
              "this line means nothing\n"
              "SaveLast=2\n"
              "\n"
              "[Paths]\n"
              "# another comment\n"
              "ReplyPath=/replies\n"
              "\n"
              "[Sounds]\n"
              "Enable Sound=0\n");
    EXPECT_EQ(ini.keys("settings"), (std::vector<std::string>{"JumpAreas", "SaveLast"}));
}

TEST_F(Profile, HandWrittenFileWithCrLfBlanksAndBom)
{
    tmp.write("TARVELO.INI", "\xEF\xBB\xBF[Screen]\r\n  Left = 10\r\nTop=22\r\n");
    EXPECT_EQ(ini.read("Screen", "Left"), " 10");
    EXPECT_EQ(ini.read("Screen", "Top"), "22");
    ASSERT_TRUE(ini.write("Screen", "Right", "640"));
    EXPECT_EQ(tmp.read("TARVELO.INI"), "\xEF\xBB\xBF[Screen]\r\n  Left = 10\r\nTop=22\r\nRight=640\r\n");
}

TEST_F(Profile, RewriteIsAtomicAndLeavesNoTemporaryFile)
{
    tmp.write("TARVELO.INI", "[Settings]\nJumpAreas=1\n");
    ::chmod(file.c_str(), 0640);
    struct stat before {};
    ::stat(file.c_str(), &before);
    ASSERT_TRUE(ini.write("Settings", "JumpAreas", "0"));
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place instead of renamed";
    ASSERT_TRUE(ini.remove("Settings", "JumpAreas"));

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TARVELO.INI"});
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ini.read("Settings", "JumpAreas"), std::nullopt);
}

TEST_F(Profile, UnreadableFileIsNeverReplaced)
{
    tmp.write("TARVELO.INI/occupied", "");
    EXPECT_EQ(ini.read("Settings", "JumpAreas"), std::nullopt);
    EXPECT_FALSE(ini.write("Settings", "JumpAreas", "0"));
    EXPECT_FALSE(ini.remove("Settings", "JumpAreas"));
    EXPECT_TRUE(fs::exists(tmp / "TARVELO.INI" / "occupied"));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST_F(Profile, FailedWriteKeepsTheOldFile)
{
    tmp.write("TARVELO.INI", "[Settings]\nJumpAreas=1\n");
    ::chmod(tmp.path().c_str(), 0500);
    if (::access(tmp.path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(ini.write("Settings", "JumpAreas", "0"));
    ::chmod(tmp.path().c_str(), 0700);
    EXPECT_EQ(ini.read("Settings", "JumpAreas"), "1");
}

TEST_F(Profile, RefusesTextThatWouldInjectLines)
{
    EXPECT_FALSE(ini.write("Settings", "Signature", "line\r\n[Paths]\r\nTemp Dir=/"));
    EXPECT_FALSE(ini.write("Settings", "Key=X", "1"));
    EXPECT_FALSE(ini.write("Set]tings", "Key", "1"));
    EXPECT_FALSE(ini.write("Settings", "", "1"));
    EXPECT_FALSE(ini.write("Settings", "\xEF\xBB\xBFKey", "1")); // would read back as "Key"
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Profile, ManyByteOrderMarksDoNotExhaustTheStack)
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "\xEF\xBB\xBF";
    tmp.write("TARVELO.INI", text + "[Paths]\nTemp Dir=/x\n");
    EXPECT_EQ(ini.read("Paths", "Temp Dir"), "/x");
}

TEST_F(Profile, DuplicateKeysAndSections)
{
    tmp.write("TARVELO.INI", "[A]\nk=1\n[B]\nk=2\n[a]\nK=3\n");
    EXPECT_EQ(ini.read("A", "k"), "1");
    EXPECT_EQ(ini.keys("A"), std::vector<std::string>{"k"});
    ASSERT_TRUE(ini.remove("A", "K"));
    EXPECT_EQ(ini.read("A", "k"), std::nullopt);
    EXPECT_EQ(ini.read("B", "k"), "2");
}

TEST_F(Profile, WritesThroughALinkedSettingsFile)
{
    const fs::path real = tmp.write("dotfiles/TARVELO.INI", "[A]\nk=1\n");
    fs::create_symlink(real, file);
    ASSERT_TRUE(ini.write("A", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(tmp.read("dotfiles/TARVELO.INI"), "[A]\nk=2\n");
}

TEST(ProfileLocation, FollowsXdgConfigHomeElseHome)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(defaultSettingsFile(), fs::path("/cfg/tarvelo/TARVELO.INI"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(defaultSettingsFile(), fs::path("/home/u/.config/tarvelo/TARVELO.INI"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultSettingsFile(), fs::path("/home/u/.config/tarvelo/TARVELO.INI"));

    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

} // namespace
} // namespace tarvelo::platform
