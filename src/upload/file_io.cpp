/*
 * Reads and writes files by path, reporting failure through the return value instead of an error
 * text. Reads go through streams, while most writes use POSIX descriptors held in Fd, so that open
 * flags, flushing and close results can be controlled. The replacing calls put complete contents
 * under the target name in one step; writeAll and writeAt change the file in place.
 */
#include "upload/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "bluewave/doc_files.h"
#include "platform/files.h"

namespace tarvelo::upload::io {

using bluewave::docfile::Fd;
using bluewave::docfile::writeAll;

fs::path writeTarget(const fs::path& path)
{
    return platform::resolveNoCase(path).value_or(path);
}

std::optional<std::string> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string out;
    char buffer[8192];
    // The last, partial block fails the read yet has bytes to keep: 10000 bytes arrive as 8192 and
    // then 1808.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return std::nullopt;
    return out;
}

std::optional<std::string> readAt(const fs::path& path, std::uint64_t offset, std::size_t length)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::uint64_t size = sizeOf(path);
    if (offset >= size)
        return std::string();
    // Subtracting cannot underflow after the check above, whereas offset + length could wrap. With
    // size 100, offset 90 and length 20, 10 bytes are read.
    if (size - offset < length)
        length = static_cast<std::size_t>(size - offset);
    std::string out(length, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(out.data(), static_cast<std::streamsize>(length));
    // Drops the zero padding if the read came up short.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

bool writeAll(const fs::path& path, std::string_view bytes)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return false;
    // The Fd overload from docfile, not a recursive call. A failed close counts as a failed write.
    return writeAll(fd, bytes) && fd.close();
}

bool replaceAtomically(const fs::path& path, std::string_view bytes)
{
    return platform::replaceFileAtomically(path, bytes);
}

bool replaceVia(const fs::path& sibling, const fs::path& target, std::string_view bytes)
{
    Fd fd(::open(sibling.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return false;
    // Flushed before the rename, so the target name never moves to data not yet synced.
    const bool written = writeAll(fd, bytes) && ::fsync(fd.get()) == 0;
    const bool closed = fd.close();
    if (!written || !closed || ::rename(sibling.c_str(), target.c_str()) != 0) {
        ::unlink(sibling.c_str());
        return false;
    }
    return true;
}

bool writeAt(const fs::path& path, std::uint64_t offset, std::string_view bytes)
{
    // Without O_CREAT or O_TRUNC the file must already exist, and bytes outside the written range
    // stay.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return false;
    if (::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        return false;
    return writeAll(fd, bytes) && fd.close();
}

bool createExclusive(const fs::path& path, std::string_view bytes)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid())
        return false;
    // O_EXCL guarantees this call made the file, so removing it cannot delete an older one.
    if (!writeAll(fd, bytes) || !fd.close()) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

std::uint64_t sizeOf(const fs::path& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // An error and an empty file both give 0, so readAt returns an empty string for either.
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace tarvelo::upload::io
