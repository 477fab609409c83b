/*
 * Writes a few chosen bytes to a scratch file, passes its path to detectArchiveType and compares
 * the answer, so the table pins down which leading bytes decide the type. A second test passes
 * paths that cannot be read as a file, where the answer is Unknown too.
 */
#include "packets/archive_type.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace tarvelo::packets {
namespace {

struct HeadCase {
    const char* name;
    std::string head;
    ArchiveType expected;
};

class DetectArchiveType : public ::testing::TestWithParam<HeadCase> {};

TEST_P(DetectArchiveType, FromTheFilesFirstBytes)
{
    testing::TempDir dir;
    // The file name is the same for the whole table, so the answers can differ through the bytes
    // alone.
    const auto packet = dir.write("PACKET.SU1", GetParam().head);
    EXPECT_EQ(detectArchiveType(packet), GetParam().expected);
}

// The short heads show how much of a signature is needed: the single byte 1a is enough for Arc,
// while P alone, or ab- with the dash at offset 2 but no l after it, stays Unknown.
INSTANTIATE_TEST_SUITE_P(
    Signatures, DetectArchiveType,
    ::testing::Values(
        HeadCase{"Zoo", "ZOO 2.10 Archive", ArchiveType::Zoo},
        HeadCase{"Zip", std::string("PK\x03\x04", 4), ArchiveType::Zip},
        HeadCase{"Arc", "\x1a\x08TEST", ArchiveType::Arc},
        HeadCase{"Lzh", "\x25\x9f-lh5-", ArchiveType::Lzh},
        HeadCase{"Arj", "\x60\xea\x2b\x00", ArchiveType::Arj},
        // the earlier test wins: "PK" before "-l" at offset 2
        HeadCase{"ZipBeforeLzh", "PK-lh5-", ArchiveType::Zip},
        HeadCase{"Unknown", "Rar!\x1a\x07", ArchiveType::Unknown},
        HeadCase{"ArjSecondByteOnly", "\x61\xea", ArchiveType::Unknown},
        HeadCase{"OneByteArc", "\x1a", ArchiveType::Arc},
        HeadCase{"OneBytePartOfZip", "P", ArchiveType::Unknown},
        HeadCase{"ThreeBytesPartOfLzh", "ab-", ArchiveType::Unknown},
        HeadCase{"Empty", "", ArchiveType::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectArchiveTypeFile, UnreadableIsUnknown)
{
    testing::TempDir dir;
    EXPECT_EQ(detectArchiveType(dir / "absent.zip"), ArchiveType::Unknown);
    EXPECT_EQ(detectArchiveType(dir.path()), ArchiveType::Unknown);
}

} // namespace
} // namespace tarvelo::packets
