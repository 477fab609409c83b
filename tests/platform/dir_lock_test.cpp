/*
 * Checks that a directory lock shuts out a second holder in the same process and in a forked
 * child, leaves the directory empty and refuses a symbolic link, each lock being held for as long
 * as the object returned by acquire lives.
 */
#include "platform/dir_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace tarvelo::platform {
namespace {

using tarvelo::testing::TempDir;
namespace fs = std::filesystem;

TEST(DirectoryLock, SecondAcquireFailsUntilTheFirstIsReleased)
{
    TempDir tmp;
    EXPECT_FALSE(isDirectoryLockedByOther(tmp.path()));
    {
        auto first = DirectoryLock::acquire(tmp.path());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->directory(), tmp.path());
        EXPECT_EQ(DirectoryLock::acquire(tmp.path()), nullptr);
        // The holder is this very process, and the answer is still true.
        EXPECT_TRUE(isDirectoryLockedByOther(tmp.path()));
    }
    EXPECT_TRUE(fs::is_empty(tmp.path())); // nothing of ours left among the files
    EXPECT_FALSE(isDirectoryLockedByOther(tmp.path()));
    EXPECT_TRUE(DirectoryLock::acquire(tmp.path()));
}

TEST(DirectoryLock, SeenByAnotherProcess)
{
    TempDir tmp;
    auto lock = DirectoryLock::acquire(tmp.path());
    ASSERT_TRUE(lock);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child answers through its exit status, because an expectation that failed in its copy of
    // the memory would never reach the parent. _exit skips the destructors, so the child does not
    // run those of the inherited lock and temporary directory.
    if (child == 0) {
        const bool seen = isDirectoryLockedByOther(tmp.path()) &&
                          DirectoryLock::acquire(tmp.path()) == nullptr;
        ::_exit(seen ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DirectoryLock, LeavesNoFileInTheDirectory)
{
    TempDir tmp;
    auto lock = DirectoryLock::acquire(tmp.path());
    ASSERT_TRUE(lock);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(DirectoryLock, LinkToADirectoryIsRefused)
{
    TempDir tmp;
    tmp.makeDir("real");
    fs::create_directory_symlink(tmp / "real", tmp / "pkt");
    EXPECT_EQ(DirectoryLock::acquire(tmp / "pkt"), nullptr);
    EXPECT_FALSE(isDirectoryLockedByOther(tmp / "pkt"));
}

} // namespace
} // namespace tarvelo::platform
