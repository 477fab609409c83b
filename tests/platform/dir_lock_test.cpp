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
        EXPECT_TRUE(isDirectoryLockedByOther(tmp.path()));
    }
    EXPECT_FALSE(fs::exists(tmp / kLockFileName));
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
    if (child == 0) {
        const bool seen = isDirectoryLockedByOther(tmp.path()) &&
                          DirectoryLock::acquire(tmp.path()) == nullptr;
        ::_exit(seen ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DirectoryLock, StaleLockFileOfADeadProgramIsFree)
{
    TempDir tmp;
    tmp.write(kLockFileName, "");
    EXPECT_FALSE(isDirectoryLockedByOther(tmp.path()));
    EXPECT_TRUE(DirectoryLock::acquire(tmp.path()));
}

TEST(DirectoryLock, LinkPlantedAsLockFileIsRefused)
{
    TempDir tmp;
    const fs::path target = tmp.write("elsewhere", "data");
    tmp.makeDir("pkt");
    fs::create_symlink(target, tmp / "pkt" / kLockFileName);
    EXPECT_EQ(DirectoryLock::acquire(tmp / "pkt"), nullptr);
    EXPECT_EQ(tmp.read("elsewhere"), "data");
}

} // namespace
} // namespace tarvelo::platform
