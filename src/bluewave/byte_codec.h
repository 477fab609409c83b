#pragma once
// Bounds-checked little-endian access to fixed-layout disk records. Every
// record codec goes through these two classes; nothing is ever copied to or
// from a struct as raw memory.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvelo::bluewave {

// Bytes beyond the end of the span read as zero, so a record cut short by
// the end of its file reads as zero from the cut on.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    std::uint8_t u8(std::size_t offset) const noexcept { return at(offset); }

    std::uint16_t u16(std::size_t offset) const noexcept
    {
        const std::uint16_t lo = at(offset);
        const std::uint16_t hi = at(offset, 1);
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }

    std::uint32_t u32(std::size_t offset) const noexcept
    {
        const std::uint32_t b0 = at(offset);
        const std::uint32_t b1 = at(offset, 1);
        const std::uint32_t b2 = at(offset, 2);
        const std::uint32_t b3 = at(offset, 3);
        return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
    }

    // Zero-terminated text in a field of `width` bytes. Boards may fill a
    // field to its last byte with no terminator, so the read stops at the
    // first zero or at the width, whichever comes first.
    std::string text(std::size_t offset, std::size_t width) const
    {
        return std::string(textView(offset, width));
    }
    // The same in place, valid as long as the bytes read.
    std::string_view textView(std::size_t offset, std::size_t width) const
    {
        if (offset >= bytes_.size())
            return {};
        const std::size_t room = std::min(width, bytes_.size() - offset);
        const char* start = reinterpret_cast<const char*>(bytes_.data() + offset);
        const void* zero = std::memchr(start, 0, room);
        return std::string_view(start, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - start) : room);
    }

private:
    std::uint8_t at(std::size_t offset, std::size_t step = 0) const noexcept
    {
        // offset + step could wrap for a hostile offset
        if (offset >= bytes_.size() || step >= bytes_.size() - offset)
            return 0;
        return bytes_[offset + step];
    }

    std::span<const std::uint8_t> bytes_;
};

// Bytes that would land beyond the end of the span are dropped.
class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    void setU8(std::size_t offset, std::uint8_t value) noexcept { put(offset, 0, value); }

    void setU16(std::size_t offset, std::uint16_t value) noexcept
    {
        put(offset, 0, static_cast<std::uint8_t>(value & 0xFFu));
        put(offset, 1, static_cast<std::uint8_t>((value >> 8) & 0xFFu));
    }

    void setU32(std::size_t offset, std::uint32_t value) noexcept
    {
        for (std::size_t i = 0; i < 4; ++i)
            put(offset, i, static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
    }

    // Zero-filled, cut to width - 1 so that the terminator always fits:
    // other readers of these files stop only at a zero.
    void setText(std::size_t offset, std::size_t width, std::string_view text) noexcept
    {
        if (width == 0)
            return;
        fill(offset, width, text.substr(0, width - 1));
    }

    // Zero-filled, may use the whole width: only for fields whose layout
    // allows a value without terminator.
    void setFullText(std::size_t offset, std::size_t width, std::string_view text) noexcept
    {
        fill(offset, width, text.substr(0, width));
    }

private:
    void put(std::size_t offset, std::size_t step, std::uint8_t value) noexcept
    {
        if (offset >= bytes_.size() || step >= bytes_.size() - offset)
            return;
        bytes_[offset + step] = value;
    }
    void fill(std::size_t offset, std::size_t width, std::string_view text) noexcept
    {
        if (offset >= bytes_.size())
            return;
        const std::size_t room = std::min(width, bytes_.size() - offset);
        const std::size_t n = std::min(text.size(), room);
        if (n > 0)
            std::memcpy(bytes_.data() + offset, text.data(), n);
        std::memset(bytes_.data() + offset + n, 0, room - n);
    }

    std::span<std::uint8_t> bytes_;
};

// One field of an array of text fields (reader file names, keywords, macros).
// An index out of range gets width 0, which reads "" and writes nothing.
struct TextSlot {
    std::size_t offset = 0;
    std::size_t width = 0;
};

constexpr TextSlot textSlot(std::size_t base, std::size_t count, std::size_t width,
                            std::size_t index) noexcept
{
    if (index >= count)
        return {};
    return {base + index * width, width};
}

} // namespace tarvelo::bluewave
