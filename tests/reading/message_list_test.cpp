// The Messages dialog's lines: marks, the column cuts, list order and the
// offset column read back; the lines made all at once and row by row.

#include <gtest/gtest.h>

#include "bluewave/packet_files.h"
#include "reading/list_index.h"
#include "reading/message_list.h"
#include "reading/sorting.h"
#include "reading_fixture.h"

namespace tarvelo::reading::test {
namespace {

using bluewave::FtiRecord;

struct LineCase {
    const char* name;
    std::uint8_t status;
    std::uint32_t number;
    const char* from;
    const char* to;
    const char* expected;
};

class MessageListLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MessageListLine, MarksAndCutsTheColumns)
{
    const LineCase& c = GetParam();
    MessageListEntry entry;
    entry.status = c.status;
    entry.number = c.number;
    entry.from = c.from;
    entry.to = c.to;
    entry.subject = "Subject";
    entry.offset = 372;
    EXPECT_EQ(messageListLine(entry), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reading, MessageListLine,
    ::testing::Values(
        LineCase{"Unread", 0, 7, "Alice", "Bob", " \t7\tAlice\tBob\tSubject\t372"},
        LineCase{"Read", 1, 7, "Alice", "Bob", "*\t7\tAlice\tBob\tSubject\t372"},
        LineCase{"Replied", 2, 7, "Alice", "Bob", "~\t7\tAlice\tBob\tSubject\t372"},
        LineCase{"ReadAndRepliedShowsReplied", 3, 7, "Alice", "Bob", "~\t7\tAlice\tBob\tSubject\t372"},
        // 23 characters of from, then the line cut to 27: a one-digit number
        // leaves all 23, and the cut to 50 leaves 22 of to.
        LineCase{"NamesCut", 0, 7, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz",
                 " \t7\tABCDEFGHIJKLMNOPQRSTUVW\tabcdefghijklmnopqrstuv\tSubject\t372"},
        LineCase{"ShortFromLeavesToItsWhole23", 0, 7, "Al", "abcdefghijklmnopqrstuvwxyz",
                 " \t7\tAl\tabcdefghijklmnopqrstuvw\tSubject\t372"},
        // A five-digit number: the 27-character cut leaves 19 of from.
        LineCase{"FiveDigitNumberNarrowsFrom", 0, 40000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Bob",
                 " \t40000\tABCDEFGHIJKLMNOPQRS\tBob\tSubject\t372"},
        LineCase{"TabInAFieldIsNoColumn", 0, 1, "Al\tice", "Bob", " \t1\tAl ice\tBob\tSubject\t372"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageListOffset, ReadsTheLastColumn)
{
    EXPECT_EQ(offsetOfListLine(" \t1\tA\tB\tC\t186"), 186u);
    EXPECT_EQ(offsetOfListLine(" \t1\tA\tB\t\t0"), 0u);
    EXPECT_EQ(offsetOfListLine("no tabs"), std::nullopt);
    EXPECT_EQ(offsetOfListLine(" \t1\tA\tB\tC\t"), std::nullopt);
    EXPECT_EQ(offsetOfListLine(" \t1\tA\tB\tC\t12x"), std::nullopt);
    EXPECT_EQ(offsetOfListLine(" \t1\tA\tB\tC\t99999999999"), std::nullopt);
}

// Every case runs on the lines made all at once and on the same lines made
// one row at a time, as the dialog makes them when it paints.
enum class Made { AllAtOnce, RowByRow };

class MessageListLines : public ReadingTest, public ::testing::WithParamInterface<Made> {
protected:
    std::vector<std::string> linesOf(const CTarveloDoc& doc)
    {
        if (GetParam() == Made::AllAtOnce)
            return messageListLines(doc);
        const MessageListRows rows(doc);
        std::vector<std::string> lines;
        for (std::int32_t i = 0; i < rows.size(); ++i) {
            lines.push_back(rows.line(i));
            // The offset and the mark are the line's without its record.
            EXPECT_EQ(rows.offset(i), offsetOfListLine(lines.back())) << lines.back();
            EXPECT_EQ(rows.mark(i), lines.back().front()) << lines.back();
        }
        return lines;
    }
};

TEST_P(MessageListLines, FollowTheListOrderWithTheMarksOfTheStatusFile)
{
    auto packet = packetWithAreas({"1", "2"});
    packet.messages = {message("2", "Other area"), message("1", "Charlie", "Carol"),
                       message("1", "Alpha", "Alice"), message("1", "Bravo", "Bob")};
    CTarveloDoc& doc = openPacket(packet);
    // .FTI holds area 1 first: Charlie 0, Alpha 1, Bravo 2, then area 2.
    ASSERT_TRUE(bluewave::writeXtiStatus(file(".XTI"), 0, bluewave::xti_flag::kRead));
    ASSERT_TRUE(bluewave::writeXtiStatus(file(".XTI"), 2, bluewave::xti_flag::kReplied));
    nav_.enterArea(doc, bluewave::readMixFor(file(".MIX"), "1").value());
    ASSERT_TRUE(nav_.sort(doc, kSortSubject));

    const std::vector<std::string> lines = linesOf(doc);
    const std::uint32_t r = FtiRecord::kSize;
    ASSERT_EQ(lines.size(), 3u);
    // Entering the area stood on Carol's message, the one before the first unread.
    EXPECT_EQ(lines[0], " \t2\tAlice\tAll\tAlpha\t" + std::to_string(r));
    EXPECT_EQ(lines[1], "~\t3\tBob\tAll\tBravo\t" + std::to_string(2 * r));
    EXPECT_EQ(lines[2], "*\t1\tCarol\tAll\tCharlie\t0");
}

TEST_P(MessageListLines, WithoutAStatusFileEveryMarkIsBlank)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {message("1", "One"), message("1", "Two")};
    CTarveloDoc& doc = openPacket(packet);
    std::filesystem::remove(file(".XTI"));
    const std::vector<std::string> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.front(), ' ') << line;
}

TEST_P(MessageListLines, AListFileCutShortFallsBackToFileOrder)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {message("1", "One"), message("1", "Two"), message("1", "Three")};
    CTarveloDoc& doc = openPacket(packet);
    ASSERT_TRUE(writeListFile(doc.listIndexFile(), std::vector<std::uint32_t>{2 * FtiRecord::kSize}));
    const std::vector<std::string> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(offsetOfListLine(lines[0]), 2 * FtiRecord::kSize);
    EXPECT_EQ(offsetOfListLine(lines[1]), 1 * FtiRecord::kSize);
    EXPECT_EQ(offsetOfListLine(lines[2]), 2 * FtiRecord::kSize);
}

TEST_P(MessageListLines, ConvertedQwkMessagesShowTheirFullNumber)
{
    auto packet = packetWithAreas({"1"});
    packet.messages = {message("1", "Big", "Alice", "Bob")};
    packet.messages[0].number = 70000 & 0xFFFF;
    write(packet);
    // Messages.Dat as the conversion leaves it: a header block before the text.
    std::string header(128, ' ');
    header.replace(1, 5, "70000");
    testing::writeFileBytes(packetDir_ / "MESSAGES.DAT", std::string(128, ' ') + header + std::string(128, 'a'));
    auto record = bluewave::readFti(file(".FTI"), 0).value();
    record.setTextOffset(256);
    record.setTextLength(128);
    ASSERT_TRUE(bluewave::writeFti(file(".FTI"), std::vector<FtiRecord>{record}));
    CTarveloDoc& doc = open();
    ASSERT_EQ(doc.packetKind(), bluewave::PacketKind::Qwk);

    const std::vector<std::string> lines = linesOf(doc);
    ASSERT_EQ(lines.size(), 1u);
    // The 16-bit field alone would show 4464.
    EXPECT_EQ(lines[0].substr(1), "\t70000\tAlice\tBob\tBig\t0");
}

INSTANTIATE_TEST_SUITE_P(Reading, MessageListLines, ::testing::Values(Made::AllAtOnce, Made::RowByRow),
                         [](const auto& info) {
                             return std::string(info.param == Made::AllAtOnce ? "AllAtOnce" : "RowByRow");
                         });

} // namespace
} // namespace tarvelo::reading::test
