/*
 * Tests the zip directory reader on archives built in memory and on one written by the real zip
 * program. HandZip turns a list of entries into the bytes of a central directory and end record.
 * One parameterized suite compares the names, sizes and total read back from them; the other
 * expects an empty result from damaged, cut or foreign data. The damage is placed by fixed
 * offsets, so a change to the layout HandZip writes moves the spots those cases aim at.
 */
#include "packets/zip_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "packet_fixture.h"
#include "support/temp_dir.h"

namespace tarvelo::packets {
namespace {

namespace fs = std::filesystem;

// All ones in a 32-bit size field means that the real value stands in a zip64 structure. A size of
// exactly this value must be escaped too, hence the >= in bytes().
constexpr std::uint64_t kEscape = 0xffffffff;

// Appends the low width bytes of value, lowest first, and drops the rest: 0x06054b50 in 4 bytes
// gives 50 4b 05 06. A width above 8 would shift by 64 bits, which is undefined.
void putLe(std::string& out, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

struct HandEntry {
    std::string name;
    std::uint64_t size = 0;
};

// A central directory and its end record, as a zip writer lays them out;
// the local headers are left out, the reader never looks at them.
struct HandZip {
    std::vector<HandEntry> entries;
    std::string prefix;          // bytes in front that the offsets do not count
    // Forces the zip64 records even for a tiny directory; the classic end record then holds all
    // ones in its counts, size and offset.
    bool zip64End = false;
    std::string comment;

    HandZip(std::vector<HandEntry> e = {}, std::string front = {}, bool end64 = false,
            std::string text = {})
        : entries(std::move(e)), prefix(std::move(front)), zip64End(end64), comment(std::move(text))
    {
    }

    // An entry takes 46 fixed bytes plus its name and extra field, with the name length at byte
    // 28.
    std::string bytes() const
    {
        std::string dir;
        for (const HandEntry& e : entries) {
            const bool big = e.size >= kEscape;
            std::string extra;
            if (big) {
                putLe(extra, 0x0001, 2);
                putLe(extra, 8, 2);
                putLe(extra, e.size, 8);
            }
            putLe(dir, 0x02014b50, 4);
            dir.push_back(20);
            dir.push_back(0);                       // made on DOS
            dir.append(14, '\0');                   // needed .. crc
            putLe(dir, big ? kEscape : 100, 4);      // compressed
            putLe(dir, big ? kEscape : e.size, 4);
            putLe(dir, e.name.size(), 2);
            putLe(dir, extra.size(), 2);
            putLe(dir, 0, 2);                       // comment
            putLe(dir, 0, 4);                       // disk, internal attributes
            putLe(dir, 0, 4);                       // external attributes
            putLe(dir, 0, 4);                       // local header offset
            dir += e.name + extra;
        }
        std::string out = prefix + dir;
        const std::uint64_t dirOffset = 0;
        if (zip64End) {
            const std::uint64_t endOffset = dir.size();
            putLe(out, 0x06064b50, 4);
            // Counts the bytes after this field: 12 for versions and disks plus four 8-byte
            // values.
            putLe(out, 44, 8);
            out.append(12, '\0');                  // versions, disks
            putLe(out, entries.size(), 8);
            putLe(out, entries.size(), 8);
            putLe(out, dir.size(), 8);
            putLe(out, dirOffset, 8);
            putLe(out, 0x07064b50, 4);
            putLe(out, 0, 4);
            putLe(out, endOffset + prefix.size(), 8);
            putLe(out, 1, 4);
        }
        putLe(out, 0x06054b50, 4);
        putLe(out, 0, 4);
        putLe(out, zip64End ? 0xffff : entries.size(), 2);
        putLe(out, zip64End ? 0xffff : entries.size(), 2);
        putLe(out, zip64End ? kEscape : dir.size(), 4);
        putLe(out, zip64End ? kEscape : dirOffset, 4);
        putLe(out, comment.size(), 2);
        return out + comment;
    }
};

struct ReadCase {
    const char* name;
    HandZip zip;
    std::vector<std::uint64_t> sizes;
    std::uint64_t total;
};

class ZipDirectoryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ZipDirectoryRead, ReadsDeclaredNamesAndSizes)
{
    const ReadCase& c = GetParam();
    const auto dir = readZipDirectoryBytes(c.zip.bytes());
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir->entries.size(), c.zip.entries.size());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        EXPECT_EQ(dir->entries[i].name, c.zip.entries[i].name);
        EXPECT_EQ(dir->entries[i].size, c.sizes[i]) << i;
    }
    EXPECT_EQ(dir->declaredTotal, c.total);
}

constexpr std::uint64_t kFiveGiB = 5ull << 30;
// A plain sum of two of these would wrap round to 2^64 - 22, less than either size, so the total
// has to stop at the maximum.
constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max() - 10;

// In BytesInFront the directory is 51 bytes long and the end record starts at byte 351, so 351 -
// 51 gives the true start, 300, although the stored offset is 0. The text in CommentAfterTheEnd
// contains PK, the letters that open a record signature, and must not be taken for one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipDirectoryRead,
    ::testing::Values(
        ReadCase{"Plain", {{{"A.INF", 6}, {"A.DAT", 12}}}, {6, 12}, 18},
        ReadCase{"Empty", HandZip(), {}, 0},
        ReadCase{"CommentAfterTheEnd", {{{"A.DAT", 7}}, "", false, "board comment PK"}, {7}, 7},
        ReadCase{"Zip64SizeInTheExtraField", {{{"BIG.DAT", kFiveGiB}, {"A.INF", 6}}},
                 {kFiveGiB, 6}, kFiveGiB + 6},
        ReadCase{"Zip64EndRecord", {{{"BIG.DAT", kFiveGiB}}, "", true}, {kFiveGiB}, kFiveGiB},
        ReadCase{"TotalSaturates", {{{"A", kHuge}, {"B", kHuge}}}, {kHuge, kHuge},
                 std::numeric_limits<std::uint64_t>::max()},
        // a self-extractor or a board's header in front: offsets count from the zip
        ReadCase{"BytesInFront", {{{"A.DAT", 9}}, std::string(300, 'x')}, {9}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string bytes;
};

class ZipDirectoryRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(ZipDirectoryRefuses, MalformedInputGivesNothing)
{
    EXPECT_FALSE(readZipDirectoryBytes(GetParam().bytes));
}

std::string plain() { return HandZip{{{"A.INF", 6}, {"A.DAT", 12}}}.bytes(); }

// at() throws when the offset lies outside the data, so a misplaced patch cannot go unnoticed.
std::string withByte(std::string bytes, std::size_t at, char value)
{
    bytes.at(at) = value;
    return bytes;
}

// Where the end record starts, counted from the back (no comment).
constexpr std::size_t kEndFromBack = 22;

// plain() is 124 bytes: two entries of 51 and an end record of 22. Byte 14 of that record is the
// third byte of the directory size, so 0x7f there claims 8323174 bytes instead of 102. At byte 28
// it raises the first name length from 5 to 127, past the directory's 102 bytes. The zip64
// locator's offset starts 12 bytes before the end record; changing its low byte turns 47 into 127,
// where no zip64 end record begins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipDirectoryRefuses,
    ::testing::Values(
        BadCase{"NoBytes", ""},
        BadCase{"NotAZip", std::string(200, 'z')},
        BadCase{"EndRecordCut", plain().substr(0, plain().size() - 5)},
        BadCase{"DirectoryCut", plain().substr(30)},
        BadCase{"DirectorySizeBeyondTheFile",
                withByte(plain(), plain().size() - kEndFromBack + 14, '\x7f')},
        BadCase{"NameRunsPastTheDirectory", withByte(plain(), 28, '\x7f')},
        BadCase{"WrongEntrySignature", withByte(plain(), 3, '\x09')},
        BadCase{"Zip64LocatorToNowhere",
                withByte(HandZip{{{"A", 1}}, "", true}.bytes(),
                         HandZip{{{"A", 1}}, "", true}.bytes().size() - kEndFromBack - 12, '\x7f')}),
    [](const auto& info) { return std::string(info.param.name); });

// HandZip writes zero attributes, so links need a real archive. The -r switch adds an entry for
// SUB/ itself and --symlinks stores LINK as a link, not as a copy of its target; neither may count
// as a regular file.
TEST(ZipDirectory, ReadsWhatInfoZipWroteAndMarksFoldersAndLinks)
{
    ASSERT_TRUE(fixture::havePeer("zip"));
    testing::TempDir scratch;
    scratch.write("src/TESTBW.INF", "header");
    scratch.write("src/SUB/NESTED.TXT", "nested!");
    fs::create_symlink("TESTBW.INF", scratch / "src" / "LINK");
    fixture::runPeer({"zip", "-q", "-r", "--symlinks", (scratch / "p.zip").string(), "TESTBW.INF",
                      "SUB", "LINK"},
                     scratch / "src");

    const auto dir = readZipDirectory(scratch / "p.zip");
    ASSERT_TRUE(dir);
    std::vector<std::string> regular;
    for (const ZipEntry& entry : dir->entries)
        if (entry.regularFile)
            regular.push_back(entry.name + "=" + std::to_string(entry.size));
    EXPECT_EQ(regular, (std::vector<std::string>{"TESTBW.INF=6", "SUB/NESTED.TXT=7"}));
    EXPECT_EQ(dir->entries.size(), 4u); // with SUB/ and LINK
    EXPECT_FALSE(readZipDirectory(scratch / "missing.zip"));
    EXPECT_FALSE(readZipDirectory(scratch.path()));
}

} // namespace
} // namespace tarvelo::packets
