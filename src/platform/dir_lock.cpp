#include "platform/dir_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelo::platform {
namespace fs = std::filesystem;
namespace {

bool sameFile(int fd, const fs::path& path)
{
    struct stat byFd {};
    struct stat byPath {};
    return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byPath) == 0 &&
           byFd.st_dev == byPath.st_dev && byFd.st_ino == byPath.st_ino;
}

} // namespace

std::unique_ptr<DirectoryLock> DirectoryLock::acquire(const fs::path& dir)
{
    const fs::path file = dir / kLockFileName;
    // A holder unlinks the file while still locked, so a lock won on a file
    // that is no longer the one at the path is worthless: try again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return nullptr;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return nullptr;
        }
        if (sameFile(fd, file))
            return std::unique_ptr<DirectoryLock>(new DirectoryLock(dir, fd));
        ::close(fd);
    }
    return nullptr;
}

DirectoryLock::DirectoryLock(fs::path dir, int fd) : dir_(std::move(dir)), fd_(fd) {}

DirectoryLock::~DirectoryLock()
{
    const fs::path file = dir_ / kLockFileName;
    if (sameFile(fd_, file))
        ::unlink(file.c_str());
    ::close(fd_);
}

bool isDirectoryLockedByOther(const fs::path& dir)
{
    const fs::path file = dir / kLockFileName;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace tarvelo::platform
