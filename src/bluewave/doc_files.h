#pragma once
// File access for the packet document. Packets are outside data and may
// carry links, so nothing here ever follows a link: a link where a file
// should be reads as missing and is replaced, never written through.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <array>
#include <string>
#include <string_view>

namespace tarvelo::bluewave::docfile {

// An open descriptor, closed with the object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // False when closing reported an error (the data may not be written).
    bool close();

private:
    int fd_ = -1;
};

// Records are byte arrays, file contents strings of bytes.
inline std::span<const std::uint8_t> bytesOf(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
template <std::size_t N>
std::string_view textOf(const std::array<std::uint8_t, N>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), N};
}

// A regular file opened for reading, or invalid.
Fd openRead(const std::filesystem::path& path);
// An existing regular file opened for reading and writing, or invalid.
Fd openReadWrite(const std::filesystem::path& path);
// Creates or truncates the file (mode 0600 when new); a link or other
// non-regular entry standing there is removed first, never followed.
Fd createReplacing(const std::filesystem::path& path);
// Creates a new file that must not exist yet.
Fd createExclusive(const std::filesystem::path& path, unsigned mode = 0644);

// A whole regular file mapped read-only, unmapped with the object. A scan
// through a big file then copies nothing. Empty when the file is empty or
// cannot be mapped (the caller reads it instead).
class Mapping {
public:
    Mapping() = default;
    ~Mapping();
    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool valid() const { return data_ != nullptr; }
    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    friend Mapping mapRead(const Fd& fd);
    void* data_ = nullptr;
    std::size_t size_ = 0;
};
Mapping mapRead(const Fd& fd);

// Up to n bytes at offset; fewer at the end of the file.
std::string readAt(const Fd& fd, std::uint64_t offset, std::size_t n);
// The same into out, whose memory is reused: a scan through a big file
// then costs no fresh pages per read.
void readAtInto(const Fd& fd, std::uint64_t offset, std::size_t n, std::string& out);
// Up to out.size() bytes at offset into out (nothing is cleared first);
// the count read.
std::size_t readInto(const Fd& fd, std::uint64_t offset, std::span<char> out);
bool writeAt(const Fd& fd, std::uint64_t offset, std::string_view bytes);
bool writeAll(const Fd& fd, std::string_view bytes);
std::uint64_t sizeOf(const Fd& fd);

// Convenience forms that open, work and close.
std::string readAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t n);
bool writeAt(const std::filesystem::path& path, std::uint64_t offset, std::string_view bytes);
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// The size of a regular file (a link is not followed), nullopt when there is none.
std::optional<std::uint64_t> regularFileSize(const std::filesystem::path& path);

// What a file looks like on disk, to tell whether an outside program
// replaced or changed it.
struct Stamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp stampOf(const std::filesystem::path& path);

} // namespace tarvelo::bluewave::docfile
