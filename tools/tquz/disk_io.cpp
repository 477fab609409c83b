/*
 * Sends bytes to disk through a table of system calls that can be swapped, carrying on after short
 * or interrupted writes until all are out or an errno is known.
 */
#include "disk_io.h"

#include "failure.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tquz {

DiskCalls& diskCalls()
{
    // Handed out by reference, so a replaced entry holds for every later call.
    static DiskCalls calls{::write, ::fsync, ::close, ::rename};
    return calls;
}

int writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = diskCalls().write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // write() returns 0 only when it cannot go on; calling again would spin.
        if (wrote == 0)
            return ENOSPC;
        // If 3 of 10 bytes went out, the next turn offers the remaining 7.
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return 0;
}

void writeAllOrFail(int fd, const void* data, size_t size, std::string_view subject, std::string_view what)
{
    if (const int err = writeAll(fd, data, size))
        failErrno(subject, what, err);
}

}  // namespace tquz
