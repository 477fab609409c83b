#include "qwk/block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvelo::qwk {
namespace {

// Every read and view gives the file's own bytes: ascending as a conversion
// walks, across the edges of the reader's window, backwards, and at the end
// of the file (where fewer bytes are given).
TEST(BlockReader, GivesTheFilesBytesAtAnyOffset)
{
    testing::TempDir dir;
    std::string bytes(5 * 1024 * 1024 + 123, '\0');
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    const auto file = dir.write("MESSAGES.DAT", bytes);

    BlockReader reader(file);
    ASSERT_TRUE(reader.isOpen());
    ASSERT_EQ(reader.size(), bytes.size());
    const auto expected = [&](std::uint64_t at, std::size_t n) {
        return at >= bytes.size() ? std::string() : bytes.substr(static_cast<std::size_t>(at), n);
    };
    const auto check = [&](std::uint64_t at, std::size_t n) {
        SCOPED_TRACE("at " + std::to_string(at) + ", " + std::to_string(n) + " bytes");
        const auto view = reader.view(at, n);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), expected(at, n));
        std::vector<std::uint8_t> out(n + BlockReader::kMaxView);
        const std::size_t got = reader.read(at, std::span(out.data(), n + BlockReader::kMaxView));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), got),
                  expected(at, n + BlockReader::kMaxView));
    };

    for (std::uint64_t at = 0; at < bytes.size(); at += 977 * 7)
        check(at, 128);
    const std::uint64_t mb = 1024 * 1024;
    for (const std::uint64_t edge : {2 * mb, 4 * mb, std::uint64_t{64 * 1024}})
        for (const std::int64_t delta : {-16384, -8193, -129, -1, 0, 1, 4095, 4096})
            check(static_cast<std::uint64_t>(static_cast<std::int64_t>(edge) + delta), BlockReader::kMaxView);
    check(3 * mb, 100);
    check(17, 128); // back to the start
    check(bytes.size() - 50, 128);
    check(bytes.size(), 128);
}

} // namespace
} // namespace tarvelo::qwk
