#include "qwk/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelo::qwk {

namespace {
constexpr std::size_t kWindow = 64 * 1024;
static_assert(BlockReader::kMaxView <= kWindow);
}

BlockReader::BlockReader(const std::filesystem::path& file)
{
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    window_.resize(kWindow);
}

BlockReader::~BlockReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool BlockReader::fill(std::uint64_t offset)
{
    windowStart_ = offset;
    windowLength_ = 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - offset));
    while (windowLength_ < want) {
        const ssize_t n = ::pread(fd_, window_.data() + windowLength_, want - windowLength_,
                                  static_cast<off_t>(offset + windowLength_));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        windowLength_ += static_cast<std::size_t>(n);
    }
    return windowLength_ > 0;
}

std::size_t BlockReader::read(std::uint64_t offset, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (fd_ >= 0 && done < out.size() && offset + done < size_) {
        const std::uint64_t at = offset + done;
        if (at < windowStart_ || at >= windowStart_ + windowLength_) {
            if (!fill(at))
                break;
        }
        const std::size_t from = static_cast<std::size_t>(at - windowStart_);
        const std::size_t n = std::min(out.size() - done, windowLength_ - from);
        std::memcpy(out.data() + done, window_.data() + from, n);
        done += n;
    }
    return done;
}

std::span<const std::uint8_t> BlockReader::view(std::uint64_t offset, std::size_t length)
{
    if (fd_ < 0 || offset >= size_)
        return {};
    length = static_cast<std::size_t>(std::min<std::uint64_t>({length, kMaxView, size_ - offset}));
    if (offset < windowStart_ || offset + length > windowStart_ + windowLength_) {
        if (!fill(offset))
            return {};
        length = std::min(length, windowLength_);
    }
    return {window_.data() + (offset - windowStart_), length};
}

} // namespace tarvelo::qwk
