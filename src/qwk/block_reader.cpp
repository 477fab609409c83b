/*
 * Serves reads at any offset of a regular file from a window in memory, with an optional thread
 * that fills the next window in advance. read and view look in the current window and call fill on
 * a miss; fill first tries the window read ahead and otherwise reads at the wanted offset itself.
 * Two buffers swap roles: the caller owns the current one, the thread owns the other while ahead_
 * is Reading. The mutex guards that hand-over only, so the public methods are for one calling
 * thread at a time.
 */
#include "qwk/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelo::qwk {

namespace {
constexpr std::size_t kWindow = 128 * 1024;
// fill starts a fresh window at the wanted offset, so a window must be able to hold the longest
// view.
static_assert(BlockReader::kMaxView <= kWindow);
// Below this a file is read in a few windows: a thread would cost more than it saves.
constexpr std::uint64_t kReadAheadFrom = 4 * kWindow;
}

BlockReader::BlockReader(const std::filesystem::path& file)
{
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st {};
    // Only a regular file has a size that can bound the reads; for others the reader stays closed.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    // The first kMaxView bytes are headroom in front of the window, filled by takeAhead with the
    // end of the previous window.
    buffers_[0].storage.resize(kMaxView + kWindow);
    if (size_ >= kReadAheadFrom) {
        buffers_[1].storage.resize(kMaxView + kWindow);
        try {
            // Started last, as the thread uses fd_, size_ and both buffers through this.
            reader_ = std::jthread([this](std::stop_token stop) { readerLoop(stop); });
        } catch (const std::system_error&) {
            // no thread to be had: every window is read when it is wanted
        }
    }
}

BlockReader::~BlockReader()
{
    // The thread may be inside pread, so it has to finish before the descriptor is closed.
    // request_stop also wakes it from its wait.
    if (reader_.joinable()) {
        reader_.request_stop();
        reader_.join();
    }
    if (fd_ >= 0)
        ::close(fd_);
}

// pread takes its offset as an argument and leaves the shared file position alone, so both threads
// can use fd_ at once. Short reads are continued; a result below want means the file ended or an
// error occurred.
std::size_t BlockReader::readAt(std::uint8_t* into, std::uint64_t offset, std::size_t want) const
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd_, into + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void BlockReader::readerLoop(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [this] { return ahead_ == Ahead::Reading; })) {
        // The request is copied under the lock, and the read runs without it so the caller can
        // keep working. current_ can't change meanwhile, because takeAhead waits for the read
        // before it swaps.
        const std::uint64_t start = aheadStart_;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - start));
        std::uint8_t* into = buffers_[1 - current_].data();
        lock.unlock();
        const std::size_t got = readAt(into, start, want);
        lock.lock();
        aheadLength_ = got;
        ahead_ = Ahead::Ready;
        changed_.notify_all();
    }
}

void BlockReader::waitAhead(std::unique_lock<std::mutex>& lock)
{
    changed_.wait(lock, [this] { return ahead_ != Ahead::Reading; });
}

// Starts reading the window from `from` into the other buffer.
void BlockReader::readAhead(std::uint64_t from)
{
    // Without a thread, or at the end of the file, ahead_ stays None and fill reads directly.
    // Callers must have gone through takeAhead first, so that the other buffer is free.
    if (!reader_.joinable() || from >= size_)
        return;
    {
        std::lock_guard lock(mutex_);
        aheadStart_ = from;
        ahead_ = Ahead::Reading;
    }
    changed_.notify_all();
}

// Takes the window read ahead when it (with the end of the current one
// before it) holds the piece wanted.
bool BlockReader::takeAhead(std::uint64_t offset, std::size_t length)
{
    std::unique_lock lock(mutex_);
    if (ahead_ == Ahead::None)
        return false;
    // taken or not, its buffer is the caller's again once the read is done
    waitAhead(lock);
    ahead_ = Ahead::None;
    const std::uint64_t end = windowStart_ + windowLength_;
    const std::uint64_t aheadEnd = aheadStart_ + aheadLength_;
    // At most kMaxView bytes of the current window may be carried over, as that is all the
    // headroom holds.
    const bool carriedFits = offset >= windowStart_ && offset + kMaxView >= end;
    // The windows must adjoin, and the piece must end inside the new one unless the file ends
    // there. Otherwise fill reads afresh from offset.
    if (aheadStart_ != end || !carriedFits || aheadLength_ == 0 || offset >= aheadEnd ||
        (offset + length > aheadEnd && aheadEnd < size_))
        return false;
    lock.unlock();

    // Example: the window covers 0 to 131072 and 2000 bytes are wanted at 130000. The last 1072
    // bytes are copied in front of the next buffer, and the window then starts at 130000 with a
    // length of 132144, so the piece lies in one stretch.
    Buffer& next = buffers_[1 - current_];
    const std::size_t carried = offset < end ? static_cast<std::size_t>(end - offset) : 0;
    if (carried > 0)
        std::memcpy(next.data() - carried, window_ + (offset - windowStart_), carried);
    current_ = 1 - current_;
    const std::uint64_t start = std::min(offset, end);
    window_ = next.data() - carried;
    windowStart_ = start;
    windowLength_ = static_cast<std::size_t>(aheadEnd - start);
    // Must come after the copy and the swap, since the thread now overwrites the buffer that was
    // current.
    readAhead(aheadEnd);
    return true;
}

// Needs offset below size_, or the subtraction for want would wrap.
bool BlockReader::fill(std::uint64_t offset, std::size_t length)
{
    if (takeAhead(offset, length))
        return true;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - offset));
    std::uint8_t* into = buffers_[current_].data();
    window_ = into;
    windowStart_ = offset;
    windowLength_ = readAt(into, offset, want);
    if (windowLength_ == 0)
        return false;
    readAhead(offset + windowLength_);
    return true;
}

std::size_t BlockReader::read(std::uint64_t offset, std::span<std::uint8_t> out)
{
    std::size_t done = 0;
    while (fd_ >= 0 && done < out.size() && offset + done < size_) {
        const std::uint64_t at = offset + done;
        if (at < windowStart_ || at >= windowStart_ + windowLength_) {
            // Asking for one byte is enough: the loop copies what the window has and comes back
            // for the rest, so out may be larger than a window.
            if (!fill(at, 1))
                break;
        }
        const std::size_t from = static_cast<std::size_t>(at - windowStart_);
        const std::size_t n = std::min(out.size() - done, windowLength_ - from);
        std::memcpy(out.data() + done, window_ + from, n);
        done += n;
    }
    return done;
}

std::span<const std::uint8_t> BlockReader::view(std::uint64_t offset, std::size_t length)
{
    if (fd_ < 0 || offset >= size_)
        return {};
    // In a file of 1000 bytes, 200 bytes wanted at 900 become 100. This also keeps offset + length
    // within size_.
    length = static_cast<std::size_t>(std::min<std::uint64_t>({length, kMaxView, size_ - offset}));
    if (offset < windowStart_ || offset + length > windowStart_ + windowLength_) {
        if (!fill(offset, length))
            return {};
        // The file may have shrunk since it was opened, so the window can end before the piece
        // does.
        length = std::min<std::size_t>(length, windowLength_ - static_cast<std::size_t>(offset - windowStart_));
    }
    return {window_ + (offset - windowStart_), length};
}

} // namespace tarvelo::qwk
