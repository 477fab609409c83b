// QWK reply packets between Tarvelo and the peer reader mm.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop_fixture.h"

namespace tarvelo::interop {
namespace {

// 2026-03-18 08:30 UTC, the replies' date.
constexpr std::int64_t kWritten = 1773822600;

forge::Packet qwkPacket()
{
    forge::Packet p;
    p.kind = forge::Kind::Qwk;
    p.id = "TESTQWK";
    p.board = "The Test Board";
    p.sysop = "Sam Sysop";
    p.login = "JOHN DOE";
    p.city = "Springfield, OR";
    p.phone = "555-0100";
    p.date = {2026, 3, 17, 21, 5, 0};
    p.areas = {
        {"1", "", "General talk", forge::kAreaScan},
        {"2", "", "Chatter", forge::kAreaScan},
    };
    forge::Message first;
    first.area = "1";
    first.from = "BOB JONES";
    first.to = "JOHN DOE";
    first.subject = "Hello there";
    first.number = 17;
    first.date = {2026, 3, 16, 10, 0, 0};
    first.text = "Hi John\nHow are you?\n";
    forge::Message second = first;
    second.area = "2";
    second.from = "ANN SMITH";
    second.to = "ALL";
    second.subject = "Chatter topic";
    second.number = 12345;
    second.text = "Chat body\n";
    p.messages = {first, second};
    return p;
}

class InteropQwk : public InteropTest {
protected:
    fs::path mmPacket(MmSession& mm) const
    {
        const fs::path packet = mm.packetDir() / "TESTQWK.QWK";
        forge::writeZip(qwkPacket(), packet);
        return packet;
    }
};

// Our .REP (its .MSG built from the reply records) is what mm lists in its
// REPLY area: conference, addressee, subject, and the text of a reply.
TEST_F(InteropQwk, MmReadsOurReplyPacket)
{
    const fs::path packet = mail_ / "TESTQWK.QWK";
    forge::writeZip(qwkPacket(), packet);
    auto doc = openPacket(packet);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->packetKind(), bluewave::PacketKind::Qwk);

    auto general = replyDoc();
    general->setClock([] { return kWritten; });
    const replies::AnsweredMessage toBob = answeredIn(*doc, "1", 0);
    general->initFromOriginal(contextOf(*doc, "1"), &toBob);
    general->record().setSubject("Answer for Bob");
    general->textPane().setText("First line of our QWK reply\r\nSecond line\r\n");
    ASSERT_TRUE(general->writeReply());

    auto chat = replyDoc();
    chat->setClock([] { return kWritten; });
    replies::AnsweredMessage toAnn = answeredIn(*doc, "2", 0);
    toAnn.number = 12345;
    chat->initFromOriginal(contextOf(*doc, "2"), &toAnn);
    chat->record().setSubject("Chat answer");
    chat->textPane().setText("Our chatter text\r\n");
    ASSERT_TRUE(chat->writeReply());

    const upload::SaveResult saved = saveReplies(*doc);
    ASSERT_EQ(saved.status, upload::SaveStatus::Saved) << ::testing::PrintToString(prompter_.texts());

    MmSession mm(scratch_.makeDir("mm"));
    ASSERT_TRUE(copyFile(saved.packet, mm.replyDir() / "testqwk.rep"));
    ASSERT_TRUE(mm.start(mmPacket(mm)));
    ASSERT_TRUE(mm.waitFor("Existing replies found")) << mm.screen();
    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("Letters written by you")) << mm.screen();
    mm.keys({"Home", "Enter"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    const std::string list = mm.screen();
    const std::string first = lineWith(list, "Answer for Bob");
    EXPECT_NE(first.find("BOB JONES"), std::string::npos) << list;
    EXPECT_NE(first.find("General talk"), std::string::npos) << list;
    const std::string second = lineWith(list, "Chat answer");
    EXPECT_NE(second.find("ANN SMITH"), std::string::npos) << list;
    EXPECT_NE(second.find("Chatter"), std::string::npos) << list;

    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: General talk")) << mm.screen();
    const std::string text = mm.screen();
    EXPECT_NE(text.find("First line of our QWK reply\nSecond line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Date: 03-18-26 08:30"), std::string::npos) << text;
    EXPECT_NE(text.find("Subj: Answer for Bob"), std::string::npos) << text;
    mm.keys({"Escape"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    mm.keys({"Down", "Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: Chatter")) << mm.screen();
    EXPECT_NE(mm.screen().find("Our chatter text"), std::string::npos) << mm.screen();
}

} // namespace
} // namespace tarvelo::interop
