#include "platform/dir_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvelo::platform {
namespace fs = std::filesystem;

namespace {

int openDirectory(const fs::path& dir)
{
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

std::unique_ptr<DirectoryLock> DirectoryLock::acquire(const fs::path& dir)
{
    const int fd = openDirectory(dir);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DirectoryLock>(new DirectoryLock(dir, fd));
}

DirectoryLock::DirectoryLock(fs::path dir, int fd) : dir_(std::move(dir)), fd_(fd) {}

DirectoryLock::~DirectoryLock()
{
    ::close(fd_); // releases the flock
}

bool isDirectoryLockedByOther(const fs::path& dir)
{
    const int fd = openDirectory(dir);
    if (fd < 0)
        return false;
    // flock locks belong to open file descriptions, so a second open in this
    // same process conflicts with a lock held here as well.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace tarvelo::platform
