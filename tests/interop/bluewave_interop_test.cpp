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
    // mm answers "Cannot reply there" in an area without the post flag.
    constexpr std::uint16_t kAreaPost = 0x0020;
    p.areas = {
        {"1", "GENERAL", "General talk", forge::kAreaScan | kAreaPost},
        {"2", "NETMAIL", "Netmail", forge::kAreaScan | kAreaPost | forge::kAreaNetmail},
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

// mm's .new, found under its lower-case name when our packet document opens
// the packet (Reply Handling 0), becomes the reply directory: the record
// keeps mm's fields, the area is found by its echo tag, and mm's text file
// name (00000.MSG) leads to the text typed in mm.
TEST_F(InteropBlueWave, OurEngineReadsMmReplyPacket)
{
    MmSession mm(scratch_.makeDir("mm"), "sleep 1\nprintf 'Text typed in mm\\nSecond mm line\\n' > \"$1\"\n");
    ASSERT_TRUE(mm.start(mmPacket(mm)));
    ASSERT_TRUE(mm.waitFor("Letters written by you")) << mm.screen();
    mm.keys({"Home", "Down", "Down", "Enter"}); // REPLY, PERS, then area 1
    ASSERT_TRUE(mm.waitFor("All in General talk")) << mm.screen();
    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("Subj: Hello there")) << mm.screen();
    mm.keys({"r"});
    ASSERT_TRUE(mm.waitFor("Reply goes to area:")) << mm.screen();
    mm.keys({"Enter"}); // the current area is offered first
    ASSERT_TRUE(mm.waitFor("Subj: Re: Hello there")) << mm.screen();
    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("Make letter private?")) << mm.screen();
    mm.keys({"Enter"}); // No; the editor script runs, then mm packs
    const fs::path packedByMm = mm.replyDir() / "testbw.new";
    ASSERT_TRUE(waitForFile(packedByMm)) << mm.screen();

    store_.set(settings::key::ReplyPath, mm.replyDir().string());
    store_.set(settings::key::ReplyHandling, 0);
    const fs::path packet = mail_ / "TESTBW.SU1";
    forge::writeZip(bluewavePacket(), packet);
    auto doc = openPacket(packet);
    ASSERT_TRUE(doc);
    const auto records = upload::readReplies(doc->replyFile(".UPL"));
    ASSERT_EQ(records.size(), 1u);
    const upload::UplRecord& r = records[0];
    EXPECT_EQ(r.echoTag(), "GENERAL");
    EXPECT_EQ(r.to(), "Bob Jones");
    EXPECT_EQ(r.from(), "John Doe");
    EXPECT_EQ(r.subject(), "Re: Hello there");
    EXPECT_EQ(r.replyTo(), 7u);
    EXPECT_EQ(r.fileName(), "00000.MSG");

    // Opened again from the Replies list while another area is current.
    auto stored = replyDoc();
    ASSERT_TRUE(stored->loadStoredReply(contextOf(*doc, "2"), 1)) << ::testing::PrintToString(prompter_.texts());
    EXPECT_EQ(stored->area().echoTag(), "GENERAL");
    EXPECT_EQ(stored->areaText(), replies::areaTextOf(contextOf(*doc, "1").area));
    EXPECT_EQ(stored->initialText().rfind("Text typed in mm\r\nSecond mm line\r\n", 0), 0u)
        << stored->initialText();
    EXPECT_EQ(stored->record().subject(), "Re: Hello there");
}

} // namespace
} // namespace tarvelo::interop
