// A .QWK packet opened through the packet document with the conversion as
// its hook: unpacked by Info-ZIP, converted, entered.

#include <gtest/gtest.h>

#include "bluewave/tarvelo_doc.h"
#include "packets/unpack.h"
#include "platform/process.h"
#include "qwk/messages.h"
#include "qwk/qwk_converter.h"
#include "qwk_fixture.h"

namespace tarvelo::qwk {
namespace {

namespace fs = std::filesystem;
using fixture::message;

// Adds nothing to QwkTest; it gives these tests a suite name of their own.
class OpenQwkPacket : public fixture::QwkTest {};

TEST_F(OpenQwkPacket, ConvertsAndEntersThePacket)
{
    // Without unzip the test fails here with a clear cause rather than later at the unpack step.
    ASSERT_TRUE(platform::findProgram("unzip"));
    const fs::path mail = scratch_.makeDir("mail");
    // The command line is filled in before it runs: %f is the archive and %d the directory to
    // unpack into.
    store_.set(settings::key::OpenZip, "unzip -qq -o %f -d %d");
    store_.set(settings::key::DefaultMailPath, mail.string());
    store_.set(settings::key::ReplyPath, scratch_.makeDir("replies").string());

    forge::Packet p = fixture::smallPacket();
    p.messages = {message("1", "All", "For everyone", "Hello all\n"),
                  message("7", "John Doe", "For you", "Hello John\nSecond line\n")};
    const fs::path packet = mail / "TESTQWK.QWK";
    forge::writeZip(p, packet);

    packets::CurrentPacket current;
    // Unpacking comes first and fills current, which onOpenDocument then takes together with the
    // path of the packet.
    ASSERT_EQ(packets::unpack(packet, store_, prompter_, yield_, current), packets::UnpackResult::Unpacked);
    // The hooks keep a plain pointer to the converter. Declared before doc, it is destroyed after
    // it, so the pointer stays valid for the whole life of the document.
    QwkConverter converter(store_, prompter_, yield_, progress_);
    bluewave::CTarveloDoc doc(store_, prompter_, yield_);
    bluewave::DocHooks hooks;
    hooks.qwk = &converter;
    // The hook has to be in place before the document is opened, because the conversion runs
    // inside onOpenDocument.
    doc.setHooks(hooks);
    ASSERT_TRUE(doc.onOpenDocument(packet.string(), current));

    EXPECT_EQ(doc.packetId(), "TESTQWK");
    EXPECT_EQ(doc.packetKind(), bluewave::PacketKind::Qwk);
    EXPECT_EQ(doc.numberOfMessages(), 2u);
    EXPECT_EQ(doc.personalCount(), 1u);
    EXPECT_EQ(doc.replyDirectory(), tempRoot_ / "TESTQWK.rpy");
    EXPECT_EQ(progress_.shown, 1);
    EXPECT_EQ(progress_.hidden, 1);
    EXPECT_EQ(progress_.upper.front(), text::ConvertingQwk);
    // entered on the mail to the user, its text read from MESSAGES.DAT
    EXPECT_EQ(doc.position().header.subject(), "For you");
    // These words occur in the second message alone, so finding them shows that the text belongs
    // to the header checked above.
    EXPECT_NE(doc.messageText().find("Second line"), std::string::npos);
    EXPECT_TRUE(platform::fileExists(mail / "TESTQWK.Inf"));
    // Set before saveModified is called; no answer has been scripted in this test.
    store_.set(settings::key::SaveLast, 0);
    EXPECT_TRUE(doc.saveModified());
}

} // namespace
} // namespace tarvelo::qwk
