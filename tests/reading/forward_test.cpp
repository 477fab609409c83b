// Forward: the line naming where a message came from, the whole text
// quoted, and what the new message in the other area gets.

#include <gtest/gtest.h>

#include "bluewave/packet_files.h"
#include "reading/forward.h"
#include "reading_fixture.h"
#include "settings/keys.h"

namespace tarvelo::reading::test {
namespace {

// One format and the line it must give for the area General, the sender Alice and the date 01 Jan
// 26.
struct LineCase {
    const char* name;
    const char* format;
    const char* expected;
};

// The line is made from strings alone, so these cases need no packet and no document.
class ForwardedFromLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ForwardedFromLine, PutsInAreaSenderAndDate)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(forwardedFromLine(c.format, "General", "Alice", "01 Jan 26"), c.expected);
}

// %1 is the area, %2 the sender and %3 the date, in any order and as often as wanted. A doubled
// percent sign becomes a single one, and an unknown %4 or a lone % at the end stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Reading, ForwardedFromLine,
    ::testing::Values(LineCase{"AllThree", "Forwarded from %1, by %2, on %3",
                               "Forwarded from General, by Alice, on 01 Jan 26"},
                      LineCase{"AnyOrderAndTwice", "%3 %2 %2", "01 Jan 26 Alice Alice"},
                      LineCase{"PercentSigns", "100%% %4 %", "100% %4 %"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForwardText, QuotesEveryWordOfTheMessage)
{
    const std::string longLine = "one two three four five six seven eight nine ten eleven twelve "
                                 "thirteen fourteen fifteen";
    // Covers the kinds of line that get no prefix: an empty line stays empty, and one that already
    // carries a quote mark is copied unchanged. The empty lines at the end are dropped.
    const std::vector<std::string> lines = {"Hello all", longLine, "", " JD> quoted before", "",
                                            ""};
    const std::string text = forwardText("Forwarded from X", lines, " AB> ");
    // The long line breaks before "thirteen". Up to "twelve" it has 62 characters, 67 with the
    // prefix; the next word would make it 76, more than the 74 a full quoted line has in the test
    // below. The rest gets a prefix of its own.
    EXPECT_EQ(text, "Forwarded from X\r\n"
                    " AB> Hello all\r\n"
                    " AB> one two three four five six seven eight nine ten eleven twelve\r\n"
                    " AB> thirteen fourteen fifteen\r\n"
                    "\r\n"
                    " JD> quoted before\r\n");
}

TEST(ForwardText, BreaksAWordLongerThanTheQuote)
{
    const std::string word(100, 'x');
    const std::string text = forwardText("F", {word}, "> ");
    // With no space to break at, the word is cut where the line is full: 72 characters and the two
    // of the prefix. The other 28 follow on a second quoted line, so nothing is lost.
    EXPECT_EQ(text, "F\r\n> " + std::string(72, 'x') + "\r\n> " + std::string(28, 'x') + "\r\n");
}

class ForwardTest : public ReadingTest {
protected:
    CTarveloDoc& openForwardPacket()
    {
        auto packet = packetWithAreas({"1", "2", "3"});
        packet.areas[1].title = ""; // named by its tag
        forge::Message m = message("1", "Original subject", "Alice Smith", "All", "Line one\nLine two\n");
        // The date is put into the forwarded line exactly as the packet has it, double space
        // included.
        m.rawDate = "Dec 16 26  10:00:00";
        packet.messages = {m, message("2", "Other")};
        return openPacket(packet);
    }
};

TEST_F(ForwardTest, IntoAnotherAreaWithTheWholeTextQuoted)
{
    CTarveloDoc& doc = openForwardPacket();
    ASSERT_EQ(doc.position().areaInfo.areaNumber(), "1");
    const auto areas = forwardAreas(doc);
    // The area the message comes from is offered too, so the target, area 2, is at index 1.
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(forwardAreaName(areas[0]), "Area 1");
    EXPECT_EQ(forwardAreaName(areas[1]), "TAG2");

    // For Alice Smith the prefix comes out as "SA>": %l gives the initial of the last name and %f
    // that of the first.
    store_.set(settings::key::QuotePrefix, "%l%f>");
    const auto forwarded = forwardMessage(doc, areas[1], {"Line one", "Line two", ""},
                                          "Forwarded from %1, by %2, on %3", store_);
    EXPECT_EQ(forwarded.area.areaNumber(), "2");
    EXPECT_EQ(forwarded.areaIndex.areaNumber(), "2");
    // The index entry belongs to the target area, not the source. Area 2's only message is the
    // second record of the packet, so its offset is one record size.
    EXPECT_EQ(forwarded.areaIndex.ftiOffset(), bluewave::FtiRecord::kSize);
    EXPECT_EQ(forwarded.subject, "Original subject");
    // The sender named is the one who wrote the original message, and the empty last line handed
    // in leaves no line at the end.
    EXPECT_EQ(forwarded.text, "Forwarded from Area 1, by Alice Smith, on Dec 16 26  10:00:00\r\n"
                              "SA>Line one\r\n"
                              "SA>Line two\r\n");
}

TEST_F(ForwardTest, IntoAnAreaWithoutMessages)
{
    auto packet = packetWithAreas({"1", "2"});
    packet.messages = {message("1", "Only")};
    CTarveloDoc& doc = openPacket(packet);
    const auto areas = forwardAreas(doc);
    ASSERT_EQ(areas.size(), 2u);
    const auto forwarded = forwardMessage(doc, areas[1], {"Hello there"}, "%1", store_);
    EXPECT_EQ(forwarded.area.areaNumber(), "2");
    // The target is still known from its .INF entry. Only the index entry stays blank, and code
    // using the result must expect that.
    EXPECT_EQ(forwarded.areaIndex.areaNumber(), "") << "no .MIX record to carry";
}

TEST_F(ForwardTest, NoReadOnlyAreaOfAQwkPacketIsOffered)
{
    auto packet = packetWithAreas({"1", "2", "3"});
    // Areas 1 and 3 are given the kPost flag, while area 2 keeps the flags packetWithAreas set.
    packet.areas[0].flags = forge::kAreaScan | bluewave::area_flag::kPost;
    packet.areas[2].flags = forge::kAreaScan | bluewave::area_flag::kPost;
    packet.messages = {message("1", "Hello")};
    write(packet);
    // A converted packet: its messages in Messages.Dat beside the index files.
    testing::writeFileBytes(packetDir_ / "MESSAGES.DAT", std::string(256, ' '));
    CTarveloDoc& doc = open();
    // The rule holds for QWK packets only: in the earlier test all three areas are offered
    // although none was given kPost. Without this check a packet taken for another kind would fail
    // for an unclear reason.
    ASSERT_EQ(doc.packetKind(), bluewave::PacketKind::Qwk);
    std::vector<std::string> offered;
    for (const auto& area : forwardAreas(doc))
        offered.push_back(area.areaNumber());
    EXPECT_EQ(offered, (std::vector<std::string>{"1", "3"}));
}

} // namespace
} // namespace tarvelo::reading::test
