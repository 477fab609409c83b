#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace tquz {

// Every call that puts bytes on disk goes through here, so a test can make the
// disk fail at any byte without a full disk (or a back door in the program).
struct DiskCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

DiskCalls& diskCalls();

// Owns a descriptor that is only read or given up on; a written file is closed
// through diskCalls().close after release(), where the error counts.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};


// Writes all of data or returns the errno of the write that stopped short.
int writeAll(int fd, const void* data, size_t size);

// Writes all of data or throws Failure "subject: what: <error>".
void writeAllOrFail(int fd, const void* data, size_t size, std::string_view subject, std::string_view what);

}  // namespace tquz
