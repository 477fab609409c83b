#include "qwk/block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvelo::qwk {
namespace {

std::string randomBytes(std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The file's bytes from at, as many as there are up to n.
std::string slice(const std::string& bytes, std::uint64_t at, std::size_t n)
{
    return at >= bytes.size() ? std::string() : bytes.substr(static_cast<std::size_t>(at), n);
}

// Every read and view gives the file's own bytes: ascending as a conversion
// walks, across the edges of the reader's window, backwards, and at the end
// of the file (where fewer bytes are given).
TEST(BlockReader, GivesTheFilesBytesAtAnyOffset)
{
    testing::TempDir dir;
    std::mt19937 random(7);
    const std::string bytes = randomBytes(5 * 1024 * 1024 + 123, random);
    const auto file = dir.write("MESSAGES.DAT", bytes);

    BlockReader reader(file);
    ASSERT_TRUE(reader.isOpen());
    ASSERT_EQ(reader.size(), bytes.size());
    const auto expected = [&](std::uint64_t at, std::size_t n) { return slice(bytes, at, n); };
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

// The window read ahead is taken only where it holds what is asked: a walk
// as a conversion makes it (a header, a look at the text's first bytes, a
// longer look now and then, across window edges), with jumps forward past
// the read-ahead and back, on a file big enough to be read ahead and on a
// small one that is not.
TEST(BlockReader, ReadAheadGivesTheFilesBytesOnAnyWalk)
{
    for (const std::size_t fileSize : {std::size_t{3 * 1024 * 1024 + 77}, std::size_t{300 * 1024}}) {
        SCOPED_TRACE("file of " + std::to_string(fileSize) + " bytes");
        testing::TempDir dir;
        std::mt19937 random(11);
        const std::string bytes = randomBytes(fileSize, random);
        const auto file = dir.write("MESSAGES.DAT", bytes);

        BlockReader reader(file);
        ASSERT_TRUE(reader.isOpen());
        const auto expected = [&](std::uint64_t at, std::size_t n) { return slice(bytes, at, n); };
        std::uint64_t at = 0;
        int mismatches = 0;
        for (int step = 0; step < 40000 && mismatches < 5; ++step) {
            const unsigned pick = random() % 100;
            if (pick < 80)
                at += 128 * (1 + random() % 12); // the next header
            else if (pick < 90)
                at += random() % (300 * 1024); // past what is read ahead
            else if (pick < 95)
                at -= std::min<std::uint64_t>(at, random() % (200 * 1024)); // back
            else
                at = random() % bytes.size();
            if (at >= bytes.size())
                at = random() % 4096;
            const std::size_t lengths[] = {128, 9, BlockReader::kMaxView, 1 + random() % BlockReader::kMaxView};
            const std::size_t n = lengths[random() % 4];
            std::string got;
            if (random() % 4 == 0) {
                std::vector<std::uint8_t> out(n);
                got.assign(reinterpret_cast<const char*>(out.data()), reader.read(at, out));
            } else {
                const auto view = reader.view(at, n);
                got.assign(reinterpret_cast<const char*>(view.data()), view.size());
            }
            if (got != expected(at, n)) {
                ADD_FAILURE() << "step " << step << ": at " << at << ", " << n << " bytes";
                ++mismatches;
            }
        }
    }
}

} // namespace
} // namespace tarvelo::qwk
