#include "platform/temp_names.h"

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace tarvelo::platform {
namespace {

using tarvelo::testing::TempDir;
namespace fs = std::filesystem;

mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

class TempNames : public ::testing::Test {
protected:
    TempDir tmp;
};

TEST_F(TempNames, NameKeepsThePrefixAndUsesDosCharacters)
{
    for (std::string_view templ : {"TQXXXXXX", "IDXXXXXX"}) {
        const auto name = uniqueTempName(tmp.path(), templ);
        ASSERT_TRUE(name);
        ASSERT_EQ(name->size(), 8u);
        EXPECT_EQ(name->substr(0, 2), templ.substr(0, 2));
        EXPECT_EQ(name->find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2), std::string::npos)
            << *name;
        EXPECT_TRUE(matchesDosPattern(*name, "TQ*.") == (templ[0] == 'T'));
    }
}

TEST_F(TempNames, BadTemplatesGiveNothing)
{
    EXPECT_EQ(uniqueTempName(tmp.path(), "TQXXXXX"), std::nullopt);
    EXPECT_EQ(uniqueTempName(tmp.path(), "TQXXXXXX.TMP"), std::nullopt);
    EXPECT_EQ(uniqueTempName(tmp.path(), "../TQXXXXXX"), std::nullopt);
    EXPECT_EQ(makeTempDirectory(tmp.path(), "TQ"), std::nullopt);
}

TEST_F(TempNames, SkipsANameTakenInAnotherCase)
{
    const auto first = uniqueTempNameFrom(tmp.path(), "TQXXXXXX", 12345);
    ASSERT_TRUE(first);
    std::string lower = *first;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tmp.makeDir(lower);

    const auto next = uniqueTempNameFrom(tmp.path(), "TQXXXXXX", 12345);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *first);
}

TEST_F(TempNames, DirectoriesAreMadePrivateAndDistinct)
{
    const mode_t oldMask = ::umask(0);
    std::set<fs::path> made;
    for (int i = 0; i < 20; ++i) {
        const auto dir = makeTempDirectory(tmp.path(), "TQXXXXXX");
        ASSERT_TRUE(dir);
        EXPECT_EQ(modeOf(*dir), 0700u);
        made.insert(*dir);
    }
    ::umask(oldMask);
    EXPECT_EQ(made.size(), 20u);
    EXPECT_EQ(findEntries(tmp.path(), "TQ*.", EntryKind::Directory).size(), 20u);
}

TEST_F(TempNames, PrivateDirectoryRefusesLinksAndFiles)
{
    EXPECT_TRUE(makePrivateDirectory(tmp / "a" / "b" / "c"));
    EXPECT_EQ(modeOf(tmp / "a"), 0700u);
    EXPECT_EQ(modeOf(tmp / "a" / "b" / "c"), 0700u);
    EXPECT_TRUE(makePrivateDirectory(tmp / "a" / "b" / "c"));

    fs::create_directory_symlink(tmp / "a", tmp / "link");
    EXPECT_FALSE(makePrivateDirectory(tmp / "link"));
    tmp.write("file", "");
    EXPECT_FALSE(makePrivateDirectory(tmp / "file"));
    EXPECT_FALSE(makePrivateDirectory(tmp / "file" / "sub"));
}

TEST_F(TempNames, DefaultRootIsTempOrAPrivateFolder)
{
    const char* old = std::getenv("TEMP");
    const std::string saved = old ? old : "";

    ::setenv("TEMP", "/some/where", 1);
    EXPECT_EQ(defaultTempRoot(), fs::path("/some/where"));

    ::unsetenv("TEMP");
    const fs::path root = defaultTempRoot();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root)));
    EXPECT_EQ(modeOf(root), 0700u);
    struct stat st {};
    ::lstat(root.c_str(), &st);
    EXPECT_EQ(st.st_uid, ::geteuid());

    if (old) ::setenv("TEMP", saved.c_str(), 1);
}

TEST_F(TempNames, RemoveTreeNeverFollowsLinks)
{
    const fs::path outside = tmp.write("outside/keep.txt", "keep");
    const fs::path victim = tmp.makeDir("TQ000001");
    tmp.write("TQ000001/sub/FILE.DAT", "x");
    fs::create_directory_symlink(tmp / "outside", victim / "dirlink");
    fs::create_symlink(outside, victim / "sub" / "filelink");
    fs::create_directory(victim / "locked");
    ::chmod((victim / "locked").c_str(), 0);

    EXPECT_TRUE(removeTree(victim));
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(tmp.read("outside/keep.txt"), "keep");

    // A link given as the tree itself goes, its target stays.
    fs::create_directory_symlink(tmp / "outside", tmp / "rootlink");
    EXPECT_TRUE(removeTree(tmp / "rootlink"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "rootlink")));
    EXPECT_TRUE(fs::exists(outside));

    EXPECT_TRUE(removeTree(tmp / "never-was"));
}

} // namespace
} // namespace tarvelo::platform
