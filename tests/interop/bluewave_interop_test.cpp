// Blue Wave reply packets between Tarvelo and the peer reader mm.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop_fixture.h"
#include "upload/upl_file.h"

namespace tarvelo::interop {
namespace {

forge::Packet bluewavePacket()
{
    forge::Packet p;
    p.id = "TESTBW";
    p.board = "The Test Board";
    p.sysop = "Sam Sysop";
    p.login = "John Doe";
    p.address = {1, 234, 56, 0};
    p.date = {2026, 3, 17, 21, 5, 0};
    p.areas = {
        {"1", "GENERAL", "General talk", forge::kAreaScan},
        {"2", "NETMAIL", "Netmail", forge::kAreaScan | forge::kAreaNetmail},
    };
    forge::Message echo;
    echo.area = "1";
    echo.from = "Bob Jones";
    echo.to = "John Doe";
    echo.subject = "Hello there";
    echo.number = 7;
    echo.date = {2026, 3, 16, 10, 0, 0};
    echo.origin = {1, 234, 77, 0};
    echo.text = "Hi John\nHow are you?\n";
    forge::Message net = echo;
    net.area = "2";
    net.from = "Ann Smith";
    net.subject = "Private note";
    net.number = 3;
    net.origin = {1, 234, 78, 0};
    net.text = "Netmail body\n";
    p.messages = {echo, net};
    return p;
}

// 2026-03-18 08:30 UTC, the replies' date.
constexpr std::int64_t kWritten = 1773822600;

class InteropBlueWave : public InteropTest {
protected:
    fs::path mmPacket(MmSession& mm) const
    {
        const fs::path packet = mm.packetDir() / "TESTBW.SU1";
        forge::writeZip(bluewavePacket(), packet);
        return packet;
    }
};

// Our .New, written through the reply document and tquz, is what mm lists in
// its REPLY area: both replies with their addressee, subject and area, and
// each reply's text, date and netmail address.
TEST_F(InteropBlueWave, MmReadsOurReplyPacket)
{
    const fs::path packet = mail_ / "TESTBW.SU1";
    forge::writeZip(bluewavePacket(), packet);
    auto doc = openPacket(packet);
    ASSERT_TRUE(doc);

    auto echo = replyDoc();
    echo->setClock([] { return kWritten; });
    const replies::AnsweredMessage answered = answeredIn(*doc, "1", 0);
    echo->initFromOriginal(contextOf(*doc, "1"), &answered);
    echo->record().setSubject("Echo reply from us");
    echo->textPane().setText("First line of our echo reply\r\nSecond line\r\n");
    ASSERT_TRUE(echo->writeReply());

    auto net = replyDoc();
    netmail_.answer = replies::NetmailInfo{2, 345, 67, 8, 0};
    net->initFromOriginal(contextOf(*doc, "2"), nullptr);
    net->record().setTo("Ann Smith");
    net->record().setSubject("Netmail from us");
    net->textPane().setText("Our netmail text\r\n");
    ASSERT_TRUE(net->writeReply());

    const upload::SaveResult saved = saveReplies(*doc);
    ASSERT_EQ(saved.status, upload::SaveStatus::Saved) << ::testing::PrintToString(prompter_.texts());

    MmSession mm(scratch_.makeDir("mm"));
    // mm finds only the lower-case name on Linux
    ASSERT_TRUE(copyFile(saved.packet, mm.replyDir() / "testbw.new"));
    ASSERT_TRUE(mm.start(mmPacket(mm)));
    ASSERT_TRUE(mm.waitFor("Existing replies found")) << mm.screen();
    mm.keys({"Enter"}); // Save: keep them
    ASSERT_TRUE(mm.waitFor("Letters written by you")) << mm.screen();
    // The REPLY area is the first line of the area list.
    mm.keys({"Home", "Enter"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    const std::string list = mm.screen();
    const std::string first = lineWith(list, "Echo reply from us");
    EXPECT_NE(first.find("Bob Jones"), std::string::npos) << list;
    EXPECT_NE(first.find("General talk"), std::string::npos) << list;
    const std::string second = lineWith(list, "Netmail from us");
    EXPECT_NE(second.find("Ann Smith"), std::string::npos) << list;
    EXPECT_NE(second.find("Netmail "), std::string::npos) << list;

    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: General talk")) << mm.screen();
    const std::string echoScreen = mm.screen();
    EXPECT_NE(echoScreen.find("First line of our echo reply\nSecond line\n"), std::string::npos) << echoScreen;
    EXPECT_NE(echoScreen.find("Date: Mar 18 2026  08:30"), std::string::npos) << echoScreen;
    mm.keys({"Escape"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    mm.keys({"Down", "Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: Netmail")) << mm.screen();
    const std::string netScreen = mm.screen();
    EXPECT_NE(netScreen.find("To: Ann Smith @ 2:345/67.8"), std::string::npos) << netScreen;
    EXPECT_NE(netScreen.find("Our netmail text"), std::string::npos) << netScreen;
}

} // namespace
} // namespace tarvelo::interop
