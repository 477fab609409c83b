/*
 * Tests removing replies from a .Upl by record number, and what goes with them: text files, and
 * after the last reply also the control files and packed reply packets. Each test builds a reply
 * directory, calls deleteReplies and then looks at the returned counts, the records left and the
 * directory listing. Together they fix an order: the record file is rewritten first, and texts go
 * only once that has worked.
 */
#include "upload/reply_deletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "upload_fixture.h"

namespace tarvelo::upload {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(ReplyDeletion, KeepsTheOtherRecordsInOrderAndDeletesTheText)
{
    testing::TempDir dir;
    const fs::path replyDir = fixture::makeReplyDir(
        dir, {{.file = "1.001", .text = "a"}, {.file = "1.002", .text = "b"},
              {.file = "1.003", .text = "c"}});
    // Record numbers start at 1, so 2 names the middle reply, 1.002.
    const std::vector<std::uint32_t> doomed{2};

    const DeleteResult result =
        deleteReplies(replyDir, "TESTBW", PacketKind::BlueWave, doomed, dir.path().string());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.remaining, 2u);
    EXPECT_FALSE(result.uplRemoved);
    const auto replies = readReplies(replyDir / "TESTBW.Upl");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].fileName(), "1.001");
    EXPECT_EQ(replies[1].fileName(), "1.003");
    // The full listing also shows that the rewrite leaves no helper file behind.
    EXPECT_EQ(fixture::entriesOf(replyDir), (Names{"1.001", "1.003", "TESTBW.Upl"}));
}

// One extra file decides whether the .Upl outlives its last record; packetsLeft is the same
// board's and another board's packets after the deletion.
struct LastReplyCase {
    const char* name;
    PacketKind kind;
    const char* extraFile;     // in the reply directory, or ""
    bool uplStays;
    Names packetsLeft;         // in the reply folder afterwards
};

class DeletingTheLastReply : public ::testing::TestWithParam<LastReplyCase> {};

TEST_P(DeletingTheLastReply, CleansUpWhatBelongedToIt)
{
    const LastReplyCase& c = GetParam();
    testing::TempDir dir;
    const fs::path replyDir = fixture::makeReplyDir(dir, {{.file = "1.001", .text = "a"}});
    // The .Upi is not among the expected leftovers of any case, so it must go even where the .Upl
    // stays.
    dir.write("TESTBW.rpy/TESTBW.Upi", std::string(55 + 184, 'u'));
    // An empty name means no extra file, so the test looks at its first character.
    if (*c.extraFile)
        dir.write(std::string("TESTBW.rpy/") + c.extraFile, "x");
    const fs::path folder = dir.makeDir("replies");
    dir.write("replies/testbw.new", "old packet"); // a peer's spelling
    dir.write("replies/TESTBW.REP", "old packet");
    dir.write("replies/OTHER.New", "another board");
    const std::vector<std::uint32_t> doomed{1};

    const DeleteResult result = deleteReplies(replyDir, "TESTBW", c.kind, doomed, folder.string());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.remaining, 0u);
    EXPECT_EQ(result.uplRemoved, !c.uplStays);
    Names left;
    if (*c.extraFile)
        left.push_back(c.extraFile);
    if (c.uplStays)
        left.push_back("TESTBW.Upl");
    // Sorting is by byte value, with capitals before small letters: testbw.pdq was added first but
    // belongs after TESTBW.Upl.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(fixture::entriesOf(replyDir), left);
    if (c.uplStays) {
        // 256 bytes are the header alone, without any reply record.
        EXPECT_EQ(fs::file_size(replyDir / "TESTBW.Upl"), 256u);
    }
    EXPECT_EQ(fixture::entriesOf(folder), c.packetsLeft);
}

// File requests or an offline configuration still need the .Upl header, so it stays for them,
// found in either case. The outdated .new packet goes in all four cases, but the .REP only for a
// QWK packet. Another board's packet is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletingTheLastReply,
    ::testing::Values(
        LastReplyCase{"BlueWave", PacketKind::BlueWave, "", false, {"OTHER.New", "TESTBW.REP"}},
        LastReplyCase{"FileRequestsKeepTheHeader", PacketKind::BlueWave, "TESTBW.REQ", true,
                      {"OTHER.New", "TESTBW.REP"}},
        LastReplyCase{"OfflineConfigKeepsTheHeader", PacketKind::BlueWave, "testbw.pdq", true,
                      {"OTHER.New", "TESTBW.REP"}},
        LastReplyCase{"QwkRemovesTheRep", PacketKind::Qwk, "", false, {"OTHER.New"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The record with the "../x" name is removed like any other, and the call succeeds; only the file
// it points to is left alone.
TEST(ReplyDeletion, NeverTouchesAFileOutsideTheReplyDirectory)
{
    testing::TempDir dir;
    dir.write("x", "outside");
    const fs::path replyDir = fixture::makeReplyDir(
        dir, {{.file = "../x", .writeText = false}, {.file = "1.002", .text = "b"}});
    const std::vector<std::uint32_t> doomed{1};

    EXPECT_TRUE(deleteReplies(replyDir, "TESTBW", PacketKind::BlueWave, doomed, "").ok);
    EXPECT_EQ(dir.read("x"), "outside");
    EXPECT_EQ(readReplies(replyDir / "TESTBW.Upl").size(), 1u);
}

// Both records name 1.001, so deleting the first must not take the text the second still needs.
TEST(ReplyDeletion, TextSharedWithAKeptRecordStays)
{
    testing::TempDir dir;
    const fs::path replyDir = fixture::makeReplyDir(
        dir, {{.file = "1.001", .text = "a"}, {.file = "1.001", .writeText = false}});
    const std::vector<std::uint32_t> doomed{1};
    EXPECT_TRUE(deleteReplies(replyDir, "TESTBW", PacketKind::BlueWave, doomed, "").ok);
    EXPECT_TRUE(fs::exists(replyDir / "1.001"));
}

TEST(ReplyDeletion, FailedRewriteLeavesEverything)
{
    testing::TempDir dir;
    const fs::path replyDir = fixture::makeReplyDir(dir, {{.file = "1.001", .text = "a"}});
    const std::string before = dir.read("TESTBW.rpy/TESTBW.Upl");
    // The new .Upl is written beside the old one under this name, and a directory there blocks it
    // even for root. As the rewrite fails before anything is deleted, the records and the text
    // still match.
    fs::create_directory(replyDir / "TESTBW.Up1"); // the sibling cannot be written
    const std::vector<std::uint32_t> doomed{1};

    EXPECT_FALSE(deleteReplies(replyDir, "TESTBW", PacketKind::BlueWave, doomed, "").ok);
    EXPECT_EQ(dir.read("TESTBW.rpy/TESTBW.Upl"), before);
    EXPECT_TRUE(fs::exists(replyDir / "1.001"));
}

} // namespace
} // namespace tarvelo::upload
