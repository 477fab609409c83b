/*
 * Tests the making and removing of temporary names and directories, mostly in a fresh folder per
 * test. The rules checked are that names fit DOS patterns and do not clash in another case, that
 * created directories have mode 0700 and belong to the current user, and that links are neither
 * accepted as such directories nor followed on removal. Tests of the default root first set or
 * clear TEMP and TMPDIR through a guard that puts the old values back.
 */
#include "platform/temp_names.h"

#include <cstdlib>
#include <optional>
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

// lstat reports on a link itself, not on its target. The mask drops the file type but keeps the
// set-id and sticky bits, so a comparison with 0700 also fails if one of those is set.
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
        // The dot at the pattern's end asks for a name without extension, which both names are;
        // the prefix alone makes the ID name fail.
        EXPECT_TRUE(matchesDosPattern(*name, "TQ*.") == (templ[0] == 'T'));
    }
}

TEST_F(TempNames, BadTemplatesGiveNothing)
{
    // In turn: five X instead of six, text after the X, a path before the prefix, and no X at all.
    EXPECT_EQ(uniqueTempName(tmp.path(), "TQXXXXX"), std::nullopt);
    EXPECT_EQ(uniqueTempName(tmp.path(), "TQXXXXXX.TMP"), std::nullopt);
    EXPECT_EQ(uniqueTempName(tmp.path(), "../TQXXXXXX"), std::nullopt);
    EXPECT_EQ(makeTempDirectory(tmp.path(), "TQ"), std::nullopt);
}

TEST_F(TempNames, SkipsANameTakenInAnotherCase)
{
    // The fixed seed makes both calls start from the same candidate, so the second surely meets
    // the taken name. The lower-case directory is a different name to a case-sensitive file
    // system, so a plain existence check would miss it.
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
    // With no umask to help, mode 0700 must come from the creating call itself.
    const mode_t oldMask = ::umask(0);
    std::set<fs::path> made;
    for (int i = 0; i < 20; ++i) {
        const auto dir = makeTempDirectory(tmp.path(), "TQXXXXXX");
        ASSERT_TRUE(dir);
        EXPECT_EQ(modeOf(*dir), 0700u);
        made.insert(*dir);
    }
    ::umask(oldMask);
    // The set merges equal paths, so twenty entries mean that no name was given out twice.
    EXPECT_EQ(made.size(), 20u);
    EXPECT_EQ(findEntries(tmp.path(), "TQ*.", EntryKind::Directory).size(), 20u);
}

TEST_F(TempNames, PrivateDirectoryRefusesLinksFilesAndOtherUsersDirectories)
{
    EXPECT_TRUE(makePrivateDirectory(tmp / "a" / "b" / "c"));
    // Missing parents are made private too, not just the last directory.
    EXPECT_EQ(modeOf(tmp / "a"), 0700u);
    EXPECT_EQ(modeOf(tmp / "a" / "b" / "c"), 0700u);
    EXPECT_TRUE(makePrivateDirectory(tmp / "a" / "b" / "c"));

    fs::create_directory_symlink(tmp / "a", tmp / "link");
    EXPECT_FALSE(makePrivateDirectory(tmp / "link"));
    tmp.write("file", "");
    EXPECT_FALSE(makePrivateDirectory(tmp / "file"));
    EXPECT_FALSE(makePrivateDirectory(tmp / "file" / "sub"));

    // Regression: in a shared Temp Dir a reply directory (its name is
    // predictable) that another user made first was taken as ours.
    fs::path theirs = "/";
    // For an ordinary user the root directory serves as somebody else's. Root owns that one, so a
    // directory is made and handed to another id instead.
    if (::geteuid() == 0) {
        theirs = tmp / "theirs";
        fs::create_directory(theirs);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    }
    EXPECT_FALSE(makePrivateDirectory(theirs));
    EXPECT_FALSE(isOwnDirectory(theirs));
    EXPECT_TRUE(isOwnDirectory(tmp / "a"));
    // The target is our own directory, yet the link to it must be refused.
    EXPECT_FALSE(isOwnDirectory(tmp / "link"));
}

// Sets or, given a null value, unsets a variable for the length of a scope. The name is kept as a
// pointer, so it must outlive the object; the tests pass literals.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name)
    {
        // The old value is copied before the change, since setenv may invalidate what getenv
        // returned. An empty saved_ means the variable was not set, and the destructor then unsets
        // it.
        if (const char* old = std::getenv(name))
            saved_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvOverride() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST_F(TempNames, DefaultRootIsTempWhenSet)
{
    // This folder does not exist: TEMP is taken as it stands.
    EnvOverride temp("TEMP", "/some/where");
    EXPECT_EQ(defaultTempRoot(), fs::path("/some/where"));
}

TEST_F(TempNames, DefaultRootIsAPrivatePerUserFolder)
{
    // TEMP would win over TMPDIR, so it has to be cleared first.
    EnvOverride temp("TEMP", nullptr);
    EnvOverride tmpdir("TMPDIR", tmp.path().c_str());
    const fs::path root = defaultTempRoot();
    EXPECT_EQ(root, tmp / ("tarvelo-" + std::to_string(::geteuid())));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root)));
    EXPECT_EQ(modeOf(root), 0700u);
    // The second call must accept the folder made by the first one and not move to another name.
    EXPECT_EQ(defaultTempRoot(), root);
}

TEST_F(TempNames, DefaultRootIsNeverAPlantedLink)
{
    EnvOverride temp("TEMP", nullptr);
    EnvOverride tmpdir("TMPDIR", tmp.path().c_str());
    const fs::path usual = tmp / ("tarvelo-" + std::to_string(::geteuid()));
    const fs::path trap = tmp.makeDir("trap");
    fs::create_directory_symlink(trap, usual);

    // With the usual name taken by a link, the root must be another private directory right beside
    // it.
    const fs::path root = defaultTempRoot();
    EXPECT_NE(root, usual);
    EXPECT_EQ(root.parent_path(), tmp.path());
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root)));
    EXPECT_EQ(modeOf(root), 0700u);
}

TEST_F(TempNames, RemoveTreeNeverFollowsLinks)
{
    const fs::path outside = tmp.write("outside/keep.txt", "keep");
    const fs::path victim = tmp.makeDir("TQ000001");
    tmp.write("TQ000001/sub/FILE.DAT", "x");
    fs::create_directory_symlink(tmp / "outside", victim / "dirlink");
    fs::create_symlink(outside, victim / "sub" / "filelink");
    // Mode 0 keeps everyone but root from listing this directory, and removal must cope with that.
    fs::create_directory(victim / "locked");
    ::chmod((victim / "locked").c_str(), 0);

    EXPECT_TRUE(removeTree(victim));
    // symlink_status does not follow links, so a link left behind with its target gone would still
    // be noticed here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(tmp.read("outside/keep.txt"), "keep");

    // A link given as the tree itself goes, its target stays.
    fs::create_directory_symlink(tmp / "outside", tmp / "rootlink");
    EXPECT_TRUE(removeTree(tmp / "rootlink"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "rootlink")));
    EXPECT_TRUE(fs::exists(outside));

    // A tree that is not there counts as removed.
    EXPECT_TRUE(removeTree(tmp / "never-was"));
}

} // namespace
} // namespace tarvelo::platform
