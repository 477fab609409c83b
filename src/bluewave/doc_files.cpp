/*
 * Wraps POSIX descriptors and memory maps for reading and writing packet files, accepting regular
 * files only and refusing a symbolic link as the last part of a path. Fd and Mapping each own one
 * resource and give it up when moved from. Reads and writes take explicit offsets and leave the
 * file position alone, except writeAll, which hands the descriptor on. The overloads taking a path
 * open the file, call the descriptor versions and close it again. Failures show as an invalid Fd,
 * an empty result or false.
 */
#include "bluewave/doc_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <system_error>

#include "platform/files.h"

namespace tarvelo::bluewave::docfile {

namespace fs = std::filesystem;

Fd::~Fd()
{
    close();
}

Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed before the new one is taken over, or it would leak.
        // Its close result is lost here, so writers who need it must call close() themselves.
        close();
        fd_ = other.release();
    }
    return *this;
}

bool Fd::close()
{
    if (fd_ < 0)
        return true;
    const int rc = ::close(fd_);
    // Cleared even when close fails: the number may already belong to another file, so a second
    // close could hit that one.
    fd_ = -1;
    return rc == 0;
}

namespace {

// The mode counts only with O_CREAT; without it open() would take whatever
// the stack holds as the new file's permissions.
Fd openRegular(const fs::path& path, int flags, mode_t mode = 0600)
{
    Fd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    struct stat st {};
    // The check runs on the open descriptor rather than the path, so it concerns the very file
    // that will be used. On refusal the local Fd closes it.
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        return Fd();
    return fd;
}

} // namespace

Fd openRead(const fs::path& path)
{
    return openRegular(path, O_RDONLY);
}

Fd openReadWrite(const fs::path& path)
{
    return openRegular(path, O_RDWR);
}

Fd createReplacing(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    // Something other than a regular file is removed first, and for a link that means the link,
    // not its target. Directories are refused. An existing regular file is left in place and
    // truncated by the open below.
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        if (fs::is_directory(st) || !fs::remove(path, ec))
            return Fd();
    }
    return openRegular(path, O_WRONLY | O_CREAT | O_TRUNC);
}

Fd createExclusive(const fs::path& path, unsigned mode)
{
    // O_EXCL makes the open fail when the name exists in any form, so the result is always a new
    // file and needs no type check.
    return Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode)));
}

Mapping::~Mapping()
{
    if (data_)
        ::munmap(data_, size_);
}

Mapping::Mapping(Mapping&& other) noexcept : data_(other.data_), size_(other.size_)
{
    // The source must forget the mapping, or both destructors would unmap the same pages.
    other.data_ = nullptr;
    other.size_ = 0;
}

Mapping& Mapping::operator=(Mapping&& other) noexcept
{
    if (this != &other) {
        if (data_)
            ::munmap(data_, size_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

Mapping mapRead(const Fd& fd)
{
    Mapping m;
    const std::uint64_t size = sizeOf(fd);
    // mmap rejects a length of 0, so an empty file gives an empty Mapping, just as a failure does.
    // Callers cannot tell the two apart.
    if (size == 0 || size > std::numeric_limits<std::size_t>::max())
        return m;
    void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED)
        return m;
    m.data_ = data;
    m.size_ = static_cast<std::size_t>(size);
    // The mapping outlives the descriptor, so the caller may close the Fd straight away.
    return m;
}

std::size_t readInto(const Fd& fd, std::uint64_t offset, std::span<char> out)
{
    std::size_t got = 0;
    while (fd.valid() && got < out.size()) {
        const ssize_t r = ::pread(fd.get(), out.data() + got, out.size() - got,
                                  static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        // pread may return fewer bytes than asked, hence the loop. 0 is the end of the file, and
        // an error also ends it, so the count tells how much of `out` is filled.
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

std::string readAt(const Fd& fd, std::uint64_t offset, std::size_t n)
{
    std::string out;
    readAtInto(fd, offset, n, out);
    return out;
}

void readAtInto(const Fd& fd, std::uint64_t offset, std::size_t n, std::string& out)
{
    out.clear();
    if (!fd.valid() || n == 0)
        return;
    const std::uint64_t size = sizeOf(fd);
    // Must come before the subtraction below, which would wrap for an offset beyond the end.
    if (offset >= size)
        return;
    // Never more than the file holds, whatever a record claims.
    if (n > size - offset)
        n = static_cast<std::size_t>(size - offset);
    // With 100 bytes in the file, offset 90 and n 50, ten bytes are read. The second resize cuts
    // the text to what really arrived, should the file have shrunk since its size was taken.
    out.resize(n);
    out.resize(readInto(fd, offset, std::span<char>(out.data(), n)));
}

bool writeAt(const Fd& fd, std::uint64_t offset, std::string_view bytes)
{
    if (!fd.valid())
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as failure, as retrying could loop forever. Bytes
        // written before it stay in the file.
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool writeAll(const Fd& fd, std::string_view bytes)
{
    return fd.valid() && platform::writeAllToFd(fd.get(), bytes);
}

std::uint64_t sizeOf(const Fd& fd)
{
    struct stat st {};
    // 0 stands for failure as well as for an empty file, which makes mapRead and readAtInto return
    // empty in both cases.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string readAt(const fs::path& path, std::uint64_t offset, std::size_t n)
{
    return readAt(openRead(path), offset, n);
}

bool writeAt(const fs::path& path, std::uint64_t offset, std::string_view bytes)
{
    Fd fd = openReadWrite(path);
    // Some file systems report a write error only at close, so close is part of the result. If the
    // write fails, the destructor closes the file.
    return writeAt(fd, offset, bytes) && fd.close();
}

bool writeNewFile(const fs::path& path, std::string_view bytes)
{
    Fd fd = createReplacing(path);
    return writeAll(fd, bytes) && fd.close();
}

std::optional<std::uint64_t> regularFileSize(const fs::path& path)
{
    struct stat st {};
    // lstat does not follow links, so a link gives nullopt even when it points to a regular file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

Stamp stampOf(const fs::path& path)
{
    struct stat st {};
    Stamp s;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    // Set only for a regular file; anything else returns the untouched default. Device and inode
    // reveal a file replaced by another of the same size and time.
    s.exists = true;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

} // namespace tarvelo::bluewave::docfile
