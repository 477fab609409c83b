#pragma once
// Reads pieces of a big file (MESSAGES.DAT) at any offset through a window,
// so mostly ascending reads cost one system call per window, not per header.
// On a big file a thread of its own reads the window after the current one
// while the caller works through it, so the copy out of the page cache
// overlaps the work. Never reads beyond the size the file had when it was
// opened.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tarvelo::qwk {

class BlockReader {
public:
    explicit BlockReader(const std::filesystem::path& file);
    ~BlockReader();
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Copies up to out.size() bytes from offset; returns how many there were.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out);

    // Up to length bytes from offset without a copy (length at most
    // kMaxView); fewer only where the file ends. Valid until the next call.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t length);
    static constexpr std::size_t kMaxView = 16 * 1024;

private:
    // A window's bytes, with room before them for the end of the window
    // before it, so a piece across the edge is still one view.
    struct Buffer {
        std::vector<std::uint8_t> storage;
        std::uint8_t* data() { return storage.data() + kMaxView; }
    };
    enum class Ahead { None, Reading, Ready };

    bool fill(std::uint64_t offset, std::size_t length);
    bool takeAhead(std::uint64_t offset, std::size_t length);
    void readAhead(std::uint64_t from);
    void waitAhead(std::unique_lock<std::mutex>& lock);
    void readerLoop(std::stop_token stop);
    std::size_t readAt(std::uint8_t* into, std::uint64_t offset, std::size_t want) const;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    Buffer buffers_[2];
    int current_ = 0;
    const std::uint8_t* window_ = nullptr;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;

    // the window read ahead, into the buffer that is not current
    std::mutex mutex_;
    std::condition_variable_any changed_;
    Ahead ahead_ = Ahead::None;
    std::uint64_t aheadStart_ = 0;
    std::size_t aheadLength_ = 0;
    std::jthread reader_; // last: stopped and joined before the rest goes
};

} // namespace tarvelo::qwk
