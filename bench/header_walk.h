#pragma once
// The plain reference for reading a QWK packet: every MESSAGES.DAT header in
// file order through stdio's buffer, the text blocks read past (glibc's
// fseek costs a system call each time, which would flatter the engine).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvelo::bench {

// Returns the headers seen.
[[gnu::noinline]] inline std::uint64_t readHeadersPlain(const std::filesystem::path& messagesDat)
{
    constexpr std::size_t kBlock = 128;
    constexpr std::size_t kBlockCountAt = 116;
    constexpr std::size_t kBlockCountWidth = 6;
    std::FILE* f = std::fopen(messagesDat.c_str(), "rb");
    if (!f)
        throw std::runtime_error("cannot read " + messagesDat.string());
    static char buffer[64 * 1024];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    unsigned char header[kBlock];
    std::uint64_t headers = 0;
    bool packetHeader = true;
    while (std::fread(header, 1, kBlock, f) == kBlock) {
        if (packetHeader) {
            packetHeader = false;
            continue;
        }
        long blocks = 0;
        for (std::size_t i = kBlockCountAt; i < kBlockCountAt + kBlockCountWidth; ++i)
            if (header[i] >= '0' && header[i] <= '9')
                blocks = blocks * 10 + (header[i] - '0');
        ++headers;
        for (long b = 1; b < blocks; ++b)
            if (std::fread(header, 1, kBlock, f) != kBlock)
                break;
    }
    std::fclose(f);
    return headers;
}

} // namespace tarvelo::bench
