#include "packets/zip_directory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>

#include <sys/stat.h>

namespace tarvelo::packets {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Random access to the archive, whole reads only.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // False unless all of [offset, offset + out.size()) is inside the file.
    virtual bool readAt(std::uint64_t offset, std::span<unsigned char> out) = 0;

    std::optional<Bytes> read(std::uint64_t offset, std::uint64_t count)
    {
        if (offset > size() || count > size() - offset)
            return std::nullopt;
        Bytes bytes(static_cast<std::size_t>(count));
        if (!readAt(offset, bytes))
            return std::nullopt;
        return bytes;
    }
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<unsigned char> out) override
    {
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
            return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    std::string_view bytes_;
};

class FileSource final : public Source {
public:
    explicit FileSource(const fs::path& path) : file_(std::fopen(path.c_str(), "rb"), &std::fclose)
    {
        struct stat st {};
        if (file_ && ::fstat(::fileno(file_.get()), &st) == 0 && S_ISREG(st.st_mode))
            size_ = static_cast<std::uint64_t>(st.st_size);
        else
            file_.reset();
    }
    bool isOpen() const { return file_ != nullptr; }
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, std::span<unsigned char> out) override
    {
        if (!file_ || offset > size_ || out.size() > size_ - offset ||
            offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
            return false;
        return std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, out.size(), file_.get()) == out.size();
    }

private:
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file_;
    std::uint64_t size_ = 0;
};

// Callers check the span holds offset + width bytes first.
std::uint64_t le(std::span<const unsigned char> bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<std::uint64_t>(bytes[offset + i]);
    return value;
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kEscape32 = 0xffffffff;

// End of central directory, 22 bytes + comment
//  +0  signature        4  u32
// +10  total entries    2  u16
// +12  directory size   4  u32
// +16  directory offset 4  u32
// +20  comment length   2  u16
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxComment = 0xffff;

// Zip64 end locator, 20 bytes, just before the end record
//  +0  signature        4  u32
//  +8  zip64 end offset 8  u64
constexpr std::size_t kLocatorSize = 20;

// Zip64 end of central directory, 56 bytes
//  +0  signature        4  u32
// +32  total entries    8  u64
// +40  directory size   8  u64
// +48  directory offset 8  u64
constexpr std::size_t kZip64EndSize = 56;

// Central directory entry, 46 bytes + name + extra + comment
//  +0  signature        4  u32
//  +5  host system      1  u8   (3 = Unix: the mode is in the top of +38)
// +20  compressed size  4  u32
// +24  size             4  u32
// +28  name length      2  u16
// +30  extra length     2  u16
// +32  comment length   2  u16
// +38  external attrs   4  u32
constexpr std::size_t kEntrySize = 46;
static_assert(kEntrySize == 38 + 4 + 4);

// A directory larger than this is not read; the unpack is still bounded
// while the archiver runs.
constexpr std::uint64_t kMaxDirectoryBytes = 16u << 20;

struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t endOffset = 0; // of the end record, for the prefixed-archive quirk
    bool zip64 = false;
};

std::optional<DirectoryPlace> findDirectory(Source& source)
{
    const std::uint64_t fileSize = source.size();
    if (fileSize < kEndSize)
        return std::nullopt;
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment);
    const auto tail = source.read(fileSize - tailSize, tailSize);
    if (!tail)
        return std::nullopt;
    for (std::size_t at = tail->size() - kEndSize + 1; at-- > 0;) {
        if (le(*tail, at, 4) != kEndSignature)
            continue;
        DirectoryPlace place;
        place.endOffset = fileSize - tailSize + at;
        place.size = le(*tail, at + 12, 4);
        place.offset = le(*tail, at + 16, 4);
        if (place.endOffset >= kLocatorSize) {
            const auto locator = source.read(place.endOffset - kLocatorSize, kLocatorSize);
            if (locator && le(*locator, 0, 4) == kZip64LocatorSignature) {
                const auto end64 = source.read(le(*locator, 8, 8), kZip64EndSize);
                if (!end64 || le(*end64, 0, 4) != kZip64EndSignature)
                    return std::nullopt;
                place.size = le(*end64, 40, 8);
                place.offset = le(*end64, 48, 8);
                place.zip64 = true;
            }
        }
        return place;
    }
    return std::nullopt;
}

// The 32-bit fields that hold the escape value are found, in order, in the
// zip64 extra field; only the size is wanted here.
std::uint64_t zip64Size(std::span<const unsigned char> extra, std::uint64_t size32)
{
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const auto id = le(extra, at, 2);
        const auto length = static_cast<std::size_t>(le(extra, at + 2, 2));
        at += 4;
        if (length > extra.size() - at)
            break;
        if (id == kZip64ExtraId && length >= 8)
            return le(extra, at, 8);
        at += length;
    }
    return size32;
}

bool isRegular(std::span<const unsigned char> header, std::string_view name)
{
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return false;
    constexpr unsigned kHostUnix = 3;
    if (header[5] != kHostUnix)
        return true;
    const auto mode = static_cast<std::uint32_t>(le(header, 38, 4) >> 16);
    return (mode & S_IFMT) == 0 || (mode & S_IFMT) == S_IFREG;
}

std::optional<ZipDirectory> parseDirectory(std::span<const unsigned char> bytes)
{
    ZipDirectory directory;
    std::size_t at = 0;
    while (bytes.size() - at >= kEntrySize) {
        const auto header = bytes.subspan(at, kEntrySize);
        if (le(header, 0, 4) != kEntrySignature)
            return std::nullopt;
        const auto nameLength = static_cast<std::size_t>(le(header, 28, 2));
        const auto extraLength = static_cast<std::size_t>(le(header, 30, 2));
        const auto commentLength = static_cast<std::size_t>(le(header, 32, 2));
        const std::size_t whole = kEntrySize + nameLength + extraLength + commentLength;
        if (whole > bytes.size() - at)
            return std::nullopt;
        const auto nameBytes = bytes.subspan(at + kEntrySize, nameLength);
        ZipEntry entry;
        entry.name.assign(nameBytes.begin(), nameBytes.end());
        entry.size = le(header, 24, 4);
        if (entry.size == kEscape32)
            entry.size = zip64Size(bytes.subspan(at + kEntrySize + nameLength, extraLength), entry.size);
        entry.regularFile = isRegular(header, entry.name);
        const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - directory.declaredTotal;
        directory.declaredTotal += std::min(entry.size, room);
        directory.entries.push_back(std::move(entry));
        at += whole;
    }
    return directory;
}

std::optional<ZipDirectory> readFrom(Source& source)
{
    const auto place = findDirectory(source);
    if (!place || place->size > kMaxDirectoryBytes)
        return std::nullopt;
    auto bytes = source.read(place->offset, place->size);
    // Quirk: an archive with bytes in front of it (a self-extractor, a
    // header a board added) keeps offsets counted from its own start; the
    // directory then ends where the end record begins.
    if ((!bytes || bytes->size() < 4 || le(*bytes, 0, 4) != kEntrySignature) && !place->zip64 &&
        place->size <= place->endOffset)
        bytes = source.read(place->endOffset - place->size, place->size);
    if (!bytes)
        return std::nullopt;
    return parseDirectory(*bytes);
}

} // namespace

std::optional<ZipDirectory> readZipDirectory(const fs::path& archive)
{
    FileSource source(archive);
    if (!source.isOpen())
        return std::nullopt;
    return readFrom(source);
}

std::optional<ZipDirectory> readZipDirectoryBytes(std::string_view bytes)
{
    MemorySource source(bytes);
    return readFrom(source);
}

} // namespace tarvelo::packets
