/*
 * Checks reads and rewrites of an INI settings file through ProfileFile and on the raw bytes, so
 * that the effect of a write on the rest of the file is pinned down as well as the value. Each
 * fixture test has its own temporary directory, where the file is missing until the test makes it.
 * Later tests change the file behind the object's back, keeping its size and setting its times by
 * hand, and expect the next read to notice. The last test derives the file's location from
 * environment variables.
 */
#include "platform/profile.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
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
    // Members are initialized in the order of declaration, and file is built from tmp and ini from
    // file, so the three must stay in this order.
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
    // Each value holds something that a parser might trim or take for syntax: blanks at either
    // end, further equals signs, brackets, a semicolon, and bytes that are not valid UTF-8.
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
    // SaveLast goes behind the last line with text in its section, ahead of the empty line that
    // sets off [Paths]. A section that did not exist is added at the end after an empty line of
    // its own.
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
    // Blanks around the key are dropped, but those after the equals sign belong to the value, so "
    // Left = 10" gives " 10". The carriage return is not part of it.
    EXPECT_EQ(ini.read("Screen", "Left"), " 10");
    EXPECT_EQ(ini.read("Screen", "Top"), "22");
    ASSERT_TRUE(ini.write("Screen", "Right", "640"));
    // The new line takes over the file's CR LF ending, and the byte order mark and the untouched
    // lines stay byte for byte.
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
    // A new inode number means that the text went into another file which was then renamed over
    // the old one, so a reader opening the path gets either the old text or the new one, not a
    // mixture.
    EXPECT_NE(after.st_ino, before.st_ino) << "rewritten in place instead of renamed";
    ASSERT_TRUE(ini.remove("Settings", "JumpAreas"));

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"TARVELO.INI"});
    // The replacing file does not inherit a mode from the one it replaces, so 0640 has to be
    // carried over by both the write and the removal.
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ini.read("Settings", "JumpAreas"), std::nullopt);
}

TEST_F(Profile, UnreadableFileIsNeverReplaced)
{
    // This makes TARVELO.INI a directory, which cannot be read as a file whatever rights the test
    // runs with. The single entry counted at the end shows that no temporary file was left beside
    // it.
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
    // Without the write permission no new file can be created in the folder. Root would succeed
    // regardless, so the actual right is asked for first.
    if (::access(tmp.path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    EXPECT_FALSE(ini.write("Settings", "JumpAreas", "0"));
    ::chmod(tmp.path().c_str(), 0700);
    EXPECT_EQ(ini.read("Settings", "JumpAreas"), "1");
}

TEST_F(Profile, RefusesTextThatWouldInjectLines)
{
    // Written as it is, this value would end its own line and add a [Paths] section with a Temp
    // Dir entry. The equals sign, the closing bracket and the empty key below would likewise read
    // back as something else.
    EXPECT_FALSE(ini.write("Settings", "Signature", "line\r\n[Paths]\r\nTemp Dir=/"));
    EXPECT_FALSE(ini.write("Settings", "Key=X", "1"));
    EXPECT_FALSE(ini.write("Set]tings", "Key", "1"));
    EXPECT_FALSE(ini.write("Settings", "", "1"));
    EXPECT_FALSE(ini.write("Settings", "\xEF\xBB\xBFKey", "1")); // would read back as "Key"
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Profile, ManyByteOrderMarksDoNotExhaustTheStack)
{
    // 300000 marks of three bytes put 900000 bytes before the section; skipping them with one
    // nested call each would need as many stack frames.
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "\xEF\xBB\xBF";
    tmp.write("TARVELO.INI", text + "[Paths]\nTemp Dir=/x\n");
    EXPECT_EQ(ini.read("Paths", "Temp Dir"), "/x");
}

TEST_F(Profile, DuplicateKeysAndSections)
{
    tmp.write("TARVELO.INI", "[A]\nk=1\n[B]\nk=2\n[a]\nK=3\n");
    // [A] and [a] are one section, and the first match wins, so k is 1 and not 3. The removal
    // further down must take out both lines, or K=3 would come to light at the next read.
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
    // A rename onto the link itself would put a regular file in its place and leave the linked
    // file with the old text.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(tmp.read("dotfiles/TARVELO.INI"), "[A]\nk=2\n");
}

// Another instance (or another object on the same file) changes the file
// after this one has read it; the next read must give the new text. Every
// change keeps the size, so only identity and times tell it apart.
struct OutsideChange {
    const char* name;
    bool settled; // read long enough after the last change for the text to be kept
    std::function<void(const fs::path&)> change;
};

void setMtime(const fs::path& file, std::time_t sec, long nsec)
{
    // UTIME_OMIT leaves the access time alone. The change time cannot be chosen here: the kernel
    // sets it to the present with this call.
    const timespec times[2] = {{0, UTIME_OMIT}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// In place, over the old bytes, as an editor that does not rename writes.
void overwrite(const fs::path& file, std::string_view bytes)
{
    // Without O_TRUNC the file keeps its inode and, as kBefore and kAfter are equally long, its
    // size too.
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

constexpr std::time_t kOldSec = 1'000'000'000;
constexpr long kOldNsec = 123'456'789;
constexpr std::string_view kBefore = "[Settings]\nJumpAreas=1\n";
constexpr std::string_view kAfter = "[Settings]\nJumpAreas=2\n";

void PrintTo(const OutsideChange& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileOutsideChange : public Profile, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(ProfileOutsideChange, IsSeenByTheNextRead)
{
    tmp.write("TARVELO.INI", kBefore);
    // The modification time is now far in the past, but this call has just moved the change time
    // to the present. The pause below lets that one fall back as well.
    setMtime(file, kOldSec, kOldNsec);
    // A text is kept only for a file whose times lie a clock tick back.
    if (GetParam().settled)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Gives the object the old text to hold, so that a stale copy would show up as 1 after the
    // change.
    ASSERT_EQ(ini.read("Settings", "JumpAreas"), "1");
    ASSERT_EQ(ini.keys("Settings"), std::vector<std::string>{"JumpAreas"});

    GetParam().change(file);
    EXPECT_EQ(ini.read("Settings", "JumpAreas"), "2");
    EXPECT_EQ(tmp.read("TARVELO.INI"), kAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ProfileOutsideChange,
    ::testing::Values(
        OutsideChange{"InPlaceWithANewMtime", true,
                      [](const fs::path& f) {
                          overwrite(f, kAfter);
                          setMtime(f, kOldSec + 1, kOldNsec);
                      }},
        OutsideChange{"InPlaceWithTheMtimePutBack", true,
                      [](const fs::path& f) {
                          overwrite(f, kAfter);
                          // Inode, size and modification time are again those of the first read,
                          // so the change time alone gives the overwrite away.
                          setMtime(f, kOldSec, kOldNsec);
                      }},
        OutsideChange{"InPlaceRightAfterTheRead", false,
                      [](const fs::path& f) {
                          // With no pause before the read, the change time may fall into the same
                          // clock tick as before, and nothing would tell the two states apart. The
                          // read is right only if the text was not kept.
                          overwrite(f, kAfter);
                          setMtime(f, kOldSec, kOldNsec);
                      }},
        OutsideChange{"RenamedOverWithTheSameMtime", true,
                      [](const fs::path& f) {
                          const fs::path beside = f.parent_path() / "new.ini";
                          tarvelo::testing::writeFileBytes(beside, kAfter);
                          setMtime(beside, kOldSec, kOldNsec);
                          // The path now leads to another inode with the same size and
                          // modification time.
                          fs::rename(beside, f);
                      }},
        OutsideChange{"WrittenThroughAnotherObject", true,
                      [](const fs::path& f) {
                          ASSERT_TRUE(ProfileFile(f).write("Settings", "JumpAreas", "2"));
                      }}),
    [](const ::testing::TestParamInfo<OutsideChange>& info) { return std::string(info.param.name); });

TEST_F(Profile, OwnWriteIsSeenByTheNextReadOfACopy)
{
    tmp.write("TARVELO.INI", kBefore);
    setMtime(file, kOldSec, kOldNsec);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const ProfileFile copy = ini;
    ASSERT_EQ(copy.read("Settings", "JumpAreas"), "1");
    ASSERT_TRUE(ini.write("Settings", "JumpAreas", "2"));
    EXPECT_EQ(copy.read("Settings", "JumpAreas"), "2");
    ASSERT_TRUE(ini.remove("Settings", "JumpAreas"));
    EXPECT_EQ(copy.read("Settings", "JumpAreas"), std::nullopt);
    // A file that has vanished must count as a change too, instead of being answered from the last
    // text.
    fs::remove(file);
    EXPECT_EQ(copy.read("Settings", "JumpAreas"), std::nullopt);
    EXPECT_TRUE(copy.keys("Settings").empty());
}

TEST(ProfileLocation, FollowsXdgConfigHomeElseHome)
{
    // The text is copied because a later setenv may invalidate what getenv returned. After that
    // the pointers only tell whether the variable was set.
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(defaultSettingsFile(), fs::path("/cfg/tarvelo/TARVELO.INI"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // A relative XDG_CONFIG_HOME is passed over as if it were not set.
    EXPECT_EQ(defaultSettingsFile(), fs::path("/home/u/.config/tarvelo/TARVELO.INI"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultSettingsFile(), fs::path("/home/u/.config/tarvelo/TARVELO.INI"));

    // No else is needed here, since the variable was unset just above; HOME still holds the test's
    // value and must be removed if it was absent before.
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

} // namespace
} // namespace tarvelo::platform
