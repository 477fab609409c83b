#pragma once
// Reads pieces of a big file (MESSAGES.DAT) at any offset through a window,
// so mostly ascending reads cost one system call per window, not per header.
// Never reads beyond the size the file had when it was opened.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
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
    bool fill(std::uint64_t offset);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

} // namespace tarvelo::qwk
