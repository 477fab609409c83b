/*
 * Checks how the .NDX files of a packet are built anew from MESSAGES.DAT, from the number format
 * of one record up to the user command around it. The Mbf tests cover the four-byte block numbers.
 * The IndexRebuild tests write a MESSAGES.DAT, from forge or block by block, run rebuildIndexFiles
 * and compare the resulting directory with what the blocks call for. The RebuildCommand tests
 * start from a packet already converted, script the answer to the warning, and check which files
 * the command replaces, drops or leaves. They share the packet directory, prompter and progress
 * recorder of QwkTest.
 */
#include "qwk/index_rebuild.h"

#include <gtest/gtest.h>

#include <map>

#include "qwk/messages.h"
#include "qwk/qwk_format.h"
#include "qwk/rebuild_command.h"
#include "qwk_fixture.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;
using fixture::message;

// An index record is five bytes: the block number in four, then one conference byte. A conference
// above 255 leaves just its low byte here, so 260 is passed as 4; the file name carries the full
// number.
std::string indexRecord(std::uint32_t block, std::uint8_t conference)
{
    const auto mbf = mbfFromBlock(block);
    return std::string(mbf.begin(), mbf.end()) + static_cast<char>(conference);
}

// One header block of MESSAGES.DAT.
std::string header(std::uint8_t low, std::uint8_t high, std::string_view blocks, std::string_view to)
{
    // Starting from 128 blanks, each replace swaps a stretch for text of equal length, so the
    // block keeps its size and the fields not set stay blank. The conference is low + 256 * high:
    // 4 and 1 make 260.
    std::string h(128, ' ');
    h.replace(21, to.size(), to);
    h.replace(116, blocks.size(), blocks);
    h[122] = '\xE1';
    h[123] = static_cast<char>(low);
    h[124] = static_cast<char>(high);
    return h;
}

// Keyed by name with the bytes as value, so one comparison of two maps catches a missing file, a
// leftover one and a changed record alike.
std::map<std::string, std::string> indexFiles(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& name : platform::findEntries(dir, "*.NDX", platform::EntryKind::File))
        out[name] = testing::readFileBytes(dir / name);
    return out;
}

TEST(Mbf, BlockNumbersRoundTripAsTheFormatStoresThem)
{
    // The last value is 2^24 - 1, the largest whole number for which all 24 bits of the mantissa
    // are needed.
    for (const std::uint32_t block : {1u, 2u, 3u, 127u, 128u, 1000u, 65535u, 16777215u}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(mbfFromBlock(block), forge::mbfFromBlock(block));
        EXPECT_DOUBLE_EQ(mbfValue(mbfFromBlock(block)), block);
        // Blocks count from 1, so block 2 starts at byte 128. Block 1 is left out here because it
        // has no message offset and is checked below.
        if (block >= 2)
            EXPECT_EQ(headerOffsetOf(mbfFromBlock(block)), std::uint64_t(block - 1) * 128);
    }
    EXPECT_FALSE(headerOffsetOf(mbfFromBlock(1))); // the packet header
    EXPECT_FALSE(headerOffsetOf({0, 0, 0, 0}));
    EXPECT_FALSE(headerOffsetOf({0, 0, 0x80, 0x84})); // -8
}

// The offset is worked out in whole numbers; it must be what the number
// itself gives: its whole part less one, in blocks, for 2 up to 1e15.
TEST(Mbf, HeaderOffsetFollowsTheNumberAtEveryExponent)
{
    // The high byte carries the sign in its top bit, so 0x80 and 0xFF give negative numbers and
    // the others positive ones. Six values in three places under 256 exponents make 55296 numbers.
    const std::uint8_t bytes[] = {0x00, 0x01, 0x5A, 0x7F, 0x80, 0xFF};
    for (int exponent = 0; exponent < 256; ++exponent)
        for (const std::uint8_t high : bytes)
            for (const std::uint8_t middle : bytes)
                for (const std::uint8_t low : bytes) {
                    const std::array<std::uint8_t, 4> mbf{low, middle, high, static_cast<std::uint8_t>(exponent)};
                    const double value = mbfValue(mbf);
                    // The cast drops the fraction: 2.5 gives 1, hence offset 128. Up to 1e15 a
                    // double still holds whole numbers exactly, and the product with 128 fits 64
                    // bits, so the expected value is itself exact.
                    const std::optional<std::uint64_t> expected =
                        value >= 2.0 && value <= 1e15
                            ? std::optional(static_cast<std::uint64_t>(value - 1.0) * 128)
                            : std::nullopt;
                    // ASSERT ends the test at the first mismatch; EXPECT could print thousands of
                    // them.
                    ASSERT_EQ(headerOffsetOf(mbf), expected)
                        << exponent << " " << int(high) << " " << int(middle) << " " << int(low);
                }
}

class IndexRebuild : public fixture::QwkTest {
protected:
    // The alias is empty by default, which must not make each message personal;
    // EmptyNamesMatchNobody pins that down.
    RebuildStats rebuild(std::string_view login = "John Doe", std::string_view alias = "")
    {
        return rebuildIndexFiles(packetDir_, login, alias, yield_, progress_);
    }
};

TEST_F(IndexRebuild, CorrectPacketGetsTheSameIndexFilesAgain)
{
    forge::Packet p = fixture::smallPacket();
    p.areas.push_back({"0", "", "Zero", forge::kAreaScan, 0});
    p.areas.push_back({"1234", "", "Big", forge::kAreaScan, 0});
    // The 300 characters need three text blocks, so the later records are right only if the block
    // count in the header is followed. The two spellings of the name must both count as personal.
    p.messages = {message("1", "All", "a", std::string(300, 'x')), message("0", "John Doe", "b"),
                  message("7", "JOHN DOE", "c"), message("1234", "All", "d"), message("1", "All", "e")};
    writePacket(p);
    // Taken before the rebuild overwrites the files. The size check keeps the later comparison
    // from passing on two empty maps; areas 3 and 12 have no messages and so no file.
    const auto original = indexFiles(packetDir_);
    ASSERT_EQ(original.size(), 5u); // 000, 001, 007, 1234, PERSONAL

    const RebuildStats stats = rebuild();
    EXPECT_EQ(stats.messages, 5u);
    EXPECT_EQ(stats.personal, 2u);
    EXPECT_EQ(indexFiles(packetDir_), original);
    // the first message after the packet header is block 2
    EXPECT_EQ(testing::readFileBytes(packetDir_ / "001.NDX").substr(0, 5), indexRecord(2, 1));
}

// Counted are the messages at blocks 2, 5, 9 and 12. The header without text at block 4 gets no
// record, and a count that cannot be used moves the reader on by one block, which is how block 9
// is still found after 7 and 8.
TEST_F(IndexRebuild, DamagedHeadersAreSkippedWithoutLosingTheNextMessage)
{
    std::string messages = std::string(128, 'P');
    messages += header(5, ' ', "2", "JOHN DOE JR") + std::string(128, 't'); // blocks 2-3, conference 5
    messages += header(3, 0, "1", "All");                                     // block 4: header only
    messages += header(3, 0, "2", "JOHN") + std::string(128, 't');            // blocks 5-6
    messages += header(3, 0, "abc", "All");                                   // block 7: damaged
    messages += header(3, 0, "0", "All");                                     // block 8: damaged
    messages += header(3, 0, "3", "john doe") + std::string(256, 't');        // blocks 9-11
    messages += header(4, 1, "2", "All");                                     // block 12, its text missing
    scratch_.write("packet/MESSAGES.DAT", messages);
    // No message belongs to conference 99, so its file has to disappear rather than be
    // overwritten. The map comparison below fails if it is still there.
    scratch_.write("packet/099.NDX", "stale");
    scratch_.write("packet/personal.ndx", "stale");

    const RebuildStats stats = rebuild();
    EXPECT_EQ(stats.messages, 4u);
    // The names are matched from the start of the field without regard to case: JOHN DOE JR and
    // john doe are personal, while JOHN is shorter than the login and is not. The message at block
    // 12 keeps its record although the data ends after its header.
    EXPECT_EQ(indexFiles(packetDir_),
              (std::map<std::string, std::string>{
                  {"003.NDX", indexRecord(5, 3) + indexRecord(9, 3)},
                  {"005.NDX", indexRecord(2, 5)}, // a blank high byte counts as 0
                  {"260.NDX", indexRecord(12, 4)},
                  {"PERSONAL.NDX", indexRecord(2, 5) + indexRecord(9, 3)}, // a prefix is enough
              }));
}

TEST_F(IndexRebuild, EmptyNamesMatchNobody)
{
    // The addressee is blank too. An empty name is a prefix of any text, so a plain prefix test
    // would call this message personal.
    scratch_.write("packet/MESSAGES.DAT", std::string(128, 'P') + header(1, 0, "2", "") + std::string(128, 't'));
    rebuild("", "");
    EXPECT_FALSE(platform::fileExists(packetDir_ / "PERSONAL.NDX"));
    EXPECT_TRUE(platform::fileExists(packetDir_ / "001.NDX"));
}

TEST_F(IndexRebuild, ShowsThePercentageEveryFivePercent)
{
    std::string messages = std::string(128, 'P');
    // With the packet header this makes 199 blocks, about one percent for each message, so there
    // are many more steps than texts to be shown.
    for (int i = 0; i < 99; ++i)
        messages += header(1, 0, "2", "All") + std::string(128, 't');
    scratch_.write("packet/MESSAGES.DAT", messages);
    rebuild();
    EXPECT_EQ(progress_.upper, std::vector<std::string>{std::string(text::RebuildingIndices)});
    ASSERT_FALSE(progress_.lower.empty());
    EXPECT_EQ(progress_.lower.back(), "100 % Complete");
    // Starting at -1 lets 0 % be the first text, while the strict comparison forbids showing a
    // percentage twice.
    long last = -1;
    for (const auto& shown : progress_.lower) {
        const long percent = std::stol(shown);
        EXPECT_EQ(percent % 5, 0) << shown;
        EXPECT_GT(percent, last) << shown;
        EXPECT_EQ(shown, std::to_string(percent) + " % Complete");
        last = percent;
    }
}

class RebuildCommand : public fixture::QwkTest {
protected:
    void SetUp() override
    {
        QwkTest::SetUp();
        forge::Packet p = fixture::smallPacket();
        p.messages = {message("1", "All", "a"), message("7", "John Doe", "b")};
        writePacket(p);
        // The command is tried on a packet that has been opened before, so the .Fti has to exist
        // first.
        ASSERT_TRUE(convert().converted);
        // The first two are reading indexes that a successful run deletes. The other two merely
        // have similar names and must survive.
        for (const char* name : {"Personal.Idx", "IDAB12CD", "ideas.txt", "ID123456.X"})
            scratch_.write(std::string("packet/") + name, "x");
        // Forgets what the first conversion reported, so the counts in the tests belong to the
        // command alone.
        progress_ = {};
    }
};

TEST_F(RebuildCommand, AnsweringNoChangesNothing)
{
    const auto before = fixture::entriesIn(packetDir_);
    const auto ndx = indexFiles(packetDir_);
    prompter_.expect(std::string(text::RebuildWarning), platform::Answer::No);
    const RebuildCommandResult result = rebuildIndices(setup(), "John Doe", "John Doe");
    EXPECT_FALSE(result.ran);
    EXPECT_FALSE(result.mustReenter());
    EXPECT_EQ(fixture::entriesIn(packetDir_), before);
    EXPECT_EQ(indexFiles(packetDir_), ndx);
    // The question comes before the progress window, so a No never opens it.
    EXPECT_EQ(progress_.shown, 0);
}

TEST_F(RebuildCommand, RebuildsConvertsAgainAndDropsTheReadingIndexes)
{
    // The messages do not change, so converting again has to give the same bytes.
    const std::string fti = testing::readFileBytes(packetFile(".Fti"));
    prompter_.expect(std::string(text::RebuildWarning), platform::Answer::Yes);
    const RebuildCommandResult result = rebuildIndices(setup(), "John Doe", "John Doe");
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(result.mustReenter());
    EXPECT_EQ(result.conversion.personalCount, 1u);
    EXPECT_EQ(testing::readFileBytes(packetFile(".Fti")), fti);
    EXPECT_FALSE(platform::fileExists(packetDir_ / "Personal.Idx"));
    EXPECT_FALSE(platform::fileExists(packetDir_ / "IDAB12CD"));
    EXPECT_TRUE(platform::fileExists(packetDir_ / "ideas.txt"));
    EXPECT_TRUE(platform::fileExists(packetDir_ / "ID123456.X"));
    // One window serves both the rebuild and the conversion: it opens with the text of the first
    // and ends with a text of the second, without closing in between.
    EXPECT_EQ(progress_.shown, 1);
    EXPECT_EQ(progress_.hidden, 1);
    EXPECT_EQ(progress_.upper.front(), text::RebuildingIndices);
    EXPECT_EQ(progress_.lower.back(), text::UpdatingFiles);
}

// When the second conversion stops before writing (here: CONTROL.DAT gone),
// the old .FTI still stands and the open windows' list files must stay
// with it.
TEST_F(RebuildCommand, AFailedConversionKeepsTheReadingIndexes)
{
    // The index rebuild gets by with MESSAGES.DAT alone, as the IndexRebuild tests show. It is
    // therefore the conversion that stops, and ran is true while mustReenter is false.
    fs::remove(packetDir_ / "CONTROL.DAT");
    prompter_.expect(std::string(text::RebuildWarning), platform::Answer::Yes);
    const RebuildCommandResult result = rebuildIndices(setup(), "John Doe", "John Doe");
    EXPECT_TRUE(result.ran);
    EXPECT_FALSE(result.mustReenter());
    EXPECT_TRUE(platform::fileExists(packetDir_ / "Personal.Idx"));
    EXPECT_TRUE(platform::fileExists(packetDir_ / "IDAB12CD"));
}

} // namespace

} // namespace tarvelo::qwk
