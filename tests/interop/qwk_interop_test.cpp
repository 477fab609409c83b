// QWK reply packets between Tarvelo and the peer reader mm.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "interop_fixture.h"
#include "upload/upl_file.h"

namespace tarvelo::interop {
namespace {

// 2026-03-18 08:30 UTC, the replies' date.
constexpr std::int64_t kWritten = 1773822600;

// Both programs get a packet forged from this one description, so the area numbers, names and
// message numbers in the checks of both tests come from here. Change a value and the expected
// screens and records must follow.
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
    // The copy keeps only the date of the first message; the other fields set above are replaced
    // below.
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
    // Writes the packet into the download folder of mm's own session, apart from the copy our
    // document opens from mail_. Call it after the session is built, since the constructor makes
    // that folder.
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
    // Fixes the reply's date, which is what lets the screen check below expect exactly 03-18-26
    // 08:30.
    general->setClock([] { return kWritten; });
    const replies::AnsweredMessage toBob = answeredIn(*doc, "1", 0);
    general->initFromOriginal(contextOf(*doc, "1"), &toBob);
    general->record().setSubject("Answer for Bob");
    general->textPane().setText("First line of our QWK reply\r\nSecond line\r\n");
    // The reply has to be on disk before saveReplies, which is given only the document's reply
    // directory and packet details, not the reply objects.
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
    // The packet must be in place before mm starts, as the next wait expects the prompt about
    // existing replies. The copy also takes the lower-case name mm uses.
    ASSERT_TRUE(copyFile(saved.packet, mm.replyDir() / "testqwk.rep"));
    ASSERT_TRUE(mm.start(mmPacket(mm)));
    // Each key press follows a wait for the screen it is meant for; a key sent too early could
    // land on the previous screen.
    ASSERT_TRUE(mm.waitFor("Existing replies found")) << mm.screen();
    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("Letters written by you")) << mm.screen();
    // Home moves to the top of the area list, where the REPLY area stands, and Enter opens it.
    mm.keys({"Home", "Enter"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    const std::string list = mm.screen();
    // Checking a single row ties the addressee and conference to their subject. A search of the
    // whole list would also pass if the two replies had swapped conferences.
    const std::string first = lineWith(list, "Answer for Bob");
    EXPECT_NE(first.find("BOB JONES"), std::string::npos) << list;
    EXPECT_NE(first.find("General talk"), std::string::npos) << list;
    const std::string second = lineWith(list, "Chat answer");
    EXPECT_NE(second.find("ANN SMITH"), std::string::npos) << list;
    EXPECT_NE(second.find("Chatter"), std::string::npos) << list;

    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: General talk")) << mm.screen();
    const std::string text = mm.screen();
    // The reply was set with CRLF line ends, while the captured screen has LF and no trailing
    // blanks, so the two lines can be matched as one string.
    EXPECT_NE(text.find("First line of our QWK reply\nSecond line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Date: 03-18-26 08:30"), std::string::npos) << text;
    EXPECT_NE(text.find("Subj: Answer for Bob"), std::string::npos) << text;
    mm.keys({"Escape"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    // Back in the list the cursor is still on the first letter, so one step down reaches the
    // chatter reply.
    mm.keys({"Down", "Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: Chatter")) << mm.screen();
    EXPECT_NE(mm.screen().find("Our chatter text"), std::string::npos) << mm.screen();
}

// mm's .rep, found in the reply folder under its lower-case name while our
// packet document opens the board's packet, becomes a reply record with the
// conference (mm writes it after a blank), addressee, subject, the whole
// reference number, a 20yy date, and the text typed in mm.
TEST_F(InteropQwk, OurEngineReadsMmReplyPacket)
{
    // The C++ literal leaves \n for printf, which turns it into line ends. The > replaces whatever
    // the file held, so no quoted original stands before the typed text and the check below can
    // expect it at the very start.
    MmSession mm(scratch_.makeDir("mm"), "sleep 1\nprintf 'Text typed in mm\\nSecond mm line\\n' > \"$1\"\n");
    ASSERT_TRUE(mm.start(mmPacket(mm)));
    ASSERT_TRUE(mm.waitFor("Letters written by you")) << mm.screen();
    mm.keys({"End", "Enter"}); // the last area: Chatter
    ASSERT_TRUE(mm.waitFor("All in Chatter")) << mm.screen();
    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("Msg#: 12345")) << mm.screen();
    mm.keys({"r"});
    ASSERT_TRUE(mm.waitFor("Reply goes to area:")) << mm.screen();
    mm.keys({"Enter"}); // the current area is offered first
    ASSERT_TRUE(mm.waitFor("Subj: Re: Chatter topic")) << mm.screen();
    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("Make letter private?")) << mm.screen();
    mm.keys({"Enter"}); // No; the editor script runs, then mm packs
    const fs::path rep = mm.replyDir() / "testqwk.rep";
    // Waiting for the finished file, not for a screen, is what shows that packing is done; only
    // then may our side open it.
    ASSERT_TRUE(waitForFile(rep)) << mm.screen();
    // Taken after the packet has appeared, so it is a little later than the date mm stored. If mm
    // wrote at 08:30:59, the record says 08:30:00 and is already 59 seconds behind; the 180
    // allowed below cover that and the polling.
    const std::time_t written = std::time(nullptr);

    // Both settings must be changed before openPacket, because the reply packet is picked up while
    // the document opens. ReplyPath now points at mm's upload folder, so its packet is found
    // without a copy.
    store_.set(settings::key::ReplyPath, mm.replyDir().string());
    store_.set(settings::key::ReplyHandling, 0);
    const fs::path packet = mail_ / "TESTQWK.QWK";
    forge::writeZip(qwkPacket(), packet);
    auto doc = openPacket(packet);
    ASSERT_TRUE(doc);
    const auto records = upload::readReplies(doc->replyFile(".UPL"));
    // ASSERT stops the test here when the count is wrong, which keeps records[0] from reading past
    // an empty list.
    ASSERT_EQ(records.size(), 1u);
    const upload::UplRecord& r = records[0];
    // For this QWK board the record's echo tag is the conference number, 2 for Chatter, not the
    // area's title.
    EXPECT_EQ(r.echoTag(), "2");
    EXPECT_EQ(r.to(), "ANN SMITH");
    EXPECT_EQ(r.from(), "JOHN DOE");
    EXPECT_EQ(r.subject(), "Re: Chatter topic");
    EXPECT_EQ(r.replyTo(), 12345u);
    EXPECT_FALSE(r.isPrivate());
    // mm writes the local date with a two-digit year and minutes only
    EXPECT_LE(std::abs(static_cast<double>(r.date()) - static_cast<double>(written)), 180.0)
        << "stored date " << r.date() << ", written about " << written;
    const std::string text = testing::readFileBytes(doc->replyDirectory() / r.fileName());
    // rfind with position 0 matches only at the start, so this is a prefix check and anything
    // after the typed lines is allowed. The LF written by the script must have become CRLF in the
    // stored text.
    EXPECT_EQ(text.rfind("Text typed in mm\r\nSecond mm line\r\n", 0), 0u) << text;
    EXPECT_TRUE(fs::exists(rep)) << "Reply Handling 0 keeps the reply packet";
}

} // namespace
} // namespace tarvelo::interop
