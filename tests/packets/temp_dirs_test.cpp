/*
 * Builds directory trees with leftovers and look-alikes, runs sweepLeftovers or
 * removeNonRegularEntries on them, and compares the complete list of names that remain. A folder
 * outside the tree is the target of symbolic links, so its unchanged content proves that links are
 * removed without being followed.
 */
#include "packets/temp_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "packet_fixture.h"
#include "platform/dir_lock.h"
#include "settings/keys.h"
#include "support/temp_dir.h"

namespace tarvelo::packets {
namespace {

namespace fs = std::filesystem;

// The six removed entries are TQ4F2A9B, TQ, tqlower, TESTBW.rpy, OTHER.RPY and the link TQLINK.
// The prefix and the extension are thus matched without regard to case, and content does not save
// a directory.
TEST(SweepLeftovers, RemovesOnlyUnheldPacketAndReplyDirectories)
{
    testing::TempDir scratch;
    const fs::path root = scratch.makeDir("temp");
    const fs::path outside = scratch.makeDir("outside");
    scratch.write("outside/KEEP.TXT", "not ours");

    scratch.write("temp/TQ4F2A9B/TESTBW.INF", "left by a crash");
    scratch.makeDir("temp/TQ");
    scratch.makeDir("temp/tqlower");
    scratch.write("temp/TESTBW.rpy/1.001", "unsent reply");
    scratch.makeDir("temp/OTHER.RPY");
    // a link inside a leftover is removed, never followed
    fs::create_directory_symlink(outside, root / "TQ4F2A9B" / "INNER");
    // A link to a directory counts as one removed entry, and the folder it points to keeps its
    // file.
    fs::create_directory_symlink(outside, root / "TQLINK");

    scratch.makeDir("temp/TQABC.X");         // has an extension
    scratch.write("temp/TQFILE", "a file");   // only directories are swept
    scratch.write("temp/NOTDIR.rpy", "file");
    scratch.makeDir("temp/OTHER");
    scratch.makeDir("temp/TQINUSE");
    // The lock has to outlive the sweep: a held directory belongs to a packet still in use, and
    // its name alone would qualify it for removal.
    const auto held = platform::DirectoryLock::acquire(root / "TQINUSE");
    ASSERT_TRUE(held);

    EXPECT_EQ(sweepLeftovers(root), 6u);

    EXPECT_EQ(fixture::entriesOf(root),
              (std::vector<std::string>{"NOTDIR.rpy", "OTHER", "TQABC.X", "TQFILE", "TQINUSE"}));
    EXPECT_EQ(fixture::entriesOf(outside), std::vector<std::string>{"KEEP.TXT"});
    EXPECT_EQ(testing::readFileBytes(outside / "KEEP.TXT"), "not ours");
    EXPECT_TRUE(platform::isDirectoryLockedByOther(root / "TQINUSE"));
}

TEST(SweepLeftovers, UsesTheTempDirSettingAndToleratesAMissingRoot)
{
    testing::TempDir scratch;
    auto store = fixture::storeIn(scratch);
    store.set(settings::key::TempDir, (scratch / "temp").string());
    // The configured root does not exist yet, which counts as nothing to sweep and not as an
    // error.
    EXPECT_EQ(sweepLeftovers(store), 0u);

    scratch.makeDir("temp/TQLEFT01");
    EXPECT_EQ(sweepLeftovers(store), 1u);
    EXPECT_TRUE(fixture::entriesOf(scratch / "temp").empty());
}

TEST(RemoveNonRegularEntries, KeepsRegularFilesOnly)
{
    testing::TempDir scratch;
    const fs::path dir = scratch.makeDir("TQ000001");
    const fs::path outside = scratch.makeDir("outside");
    scratch.write("outside/KEEP.TXT", "not ours");
    scratch.write("TQ000001/TESTBW.INF", "header");
    scratch.write("TQ000001/SUB/X", "x");
    fs::create_directory_symlink(outside, dir / "LINKDIR");
    fs::create_symlink(outside / "KEEP.TXT", dir / "LINKFILE");
    // The target does not exist, so a check that follows links would see no file here and could
    // leave the link behind.
    fs::create_symlink(dir / "gone", dir / "DANGLING");
    ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0600), 0);

    EXPECT_TRUE(removeNonRegularEntries(dir));
    EXPECT_EQ(fixture::entriesOf(dir), std::vector<std::string>{"TESTBW.INF"});
    EXPECT_EQ(testing::readFileBytes(outside / "KEEP.TXT"), "not ours");
}

} // namespace
} // namespace tarvelo::packets
