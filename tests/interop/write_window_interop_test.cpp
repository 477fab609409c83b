// Replies typed in the Write Window, packed by the packet window's Save
// Replies with tquz, and read back by the peer reader mm: what it shows is
// what the user typed and what the Write Window saved.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/reply_saver.h"
#include "framework/resources.h"
#include "gui/read/read_fixture.h"
#include "interop_fixture.h"
#include "platform/process.h"
#include "reading/commands.h"
#include "upload/upl_file.h"
#include "write/reply_hdr_view.h"
#include "write/reply_text_view.h"
#include "write/reply_view.h"
#include "write/write_services.h"
#include "write/write_windows.h"

namespace tarvelo::interop {
namespace {

namespace command = reading::command;
using gui::CBWaveView;
using gui::CBWReplyView;
using Hdr = gui::CBWReplyHdrVw;

// A Read Window on a packet unpacked by tquz (so the packet keeps its close
// template for the reply packet), with Write Windows in the same MDI area.
class WritingSession : public gui::test::ReadFixture {
public:
    WritingSession()
        : services_{settings(), prompter},
          windows_(services_, replyTemplate_,
                   [this](gui::CChildFrame* window) {
                       QMdiSubWindow* sub = mdi.addSubWindow(window);
                       sub->setAttribute(Qt::WA_DeleteOnClose);
                       window->placeSubWindow(sub);
                       mdi.setActiveSubWindow(sub);
                   },
                   [this] {
                       QList<gui::CChildFrame*> list;
                       for (QMdiSubWindow* sub : mdi.subWindowList(QMdiArea::CreationOrder))
                           if (auto* child = qobject_cast<gui::CChildFrame*>(sub->widget()))
                               list.append(child);
                       return list;
                   })
    {
        host().setOpenReply([this](bluewave::CTarveloDoc& doc, reading::ReplyMode mode, std::uint32_t n) {
            windows_.open(doc, mode, n);
        });
        writeWindows = &windows_;
    }

    // The documents use the services, the template and the saver below.
    ~WritingSession()
    {
        for (QMdiSubWindow* sub : mdi.subWindowList())
            delete sub;
    }

    CBWaveView* openPacket(const fs::path& packet)
    {
        packets::CurrentPacket current;
        if (packets::unpack(packet, settings(), prompter, yield_, current) != packets::UnpackResult::Unpacked)
            return nullptr;
        auto doc = makeDocument();
        bluewave::DocHooks hooks = doc->hooks();
        hooks.replySaver = &saver_;
        doc->setHooks(hooks);
        if (!doc->onOpenDocument(packet.string(), current))
            return nullptr;
        mdi.show();
        return addWindow(std::move(doc));
    }

    QList<CBWReplyView*> writeWindowsOpen() const
    {
        QList<CBWReplyView*> list;
        for (QMdiSubWindow* sub : mdi.subWindowList(QMdiArea::CreationOrder))
            if (auto* window = qobject_cast<CBWReplyView*>(sub->widget());
                window && !window->property("closed").toBool())
                list.append(window);
        return list;
    }

    CBWReplyView* write(CBWaveView* view, int commandId)
    {
        const auto before = writeWindowsOpen().size();
        view->onCommand(commandId);
        const auto open = writeWindowsOpen();
        return open.size() > before ? open.last() : nullptr;
    }

private:
    gui::WriteServices services_;
    platform::DocumentTemplate replyTemplate_;
    gui::WriteWindows windows_;
    platform::NoYield yield_;
    app::UploadReplySaver saver_{prompter, yield_};
};

QLineEdit* fieldOf(CBWReplyView* window, Hdr::Control id)
{
    QWidget* w = window->headerView()->control(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

void retype(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

void typeAtEnd(gui::CBWReplyTextVw* editor, const QString& text)
{
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

// A saved text file as a screen shows it: LF line ends, no blanks at line
// ends, no empty lines at the end.
std::string asShown(const std::string& text)
{
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        out += line + '\n';
        from = end + 1;
    }
    while (out.size() >= 2 && out.ends_with("\n\n"))
        out.pop_back();
    return out;
}

// mm shows a letter's set flags on its Stat line in reverse video, which
// the plain screen loses: the screen with its attributes, read from the
// tmux server that MmSession keeps in its base folder.
std::string attributedScreen(const fs::path& mmBase)
{
    return runForOutput({"tmux", "-f", "/dev/null", "-S", (mmBase / "tmux.sock").string(), "capture-pane",
                         "-p", "-e", "-t", "0"})
        .value_or(std::string());
}

// True when flag stands in reverse video on the Stat line.
bool flagLit(const std::string& attributed, std::string_view flag)
{
    const std::string line = lineWith(attributed, "Stat: ");
    bool reverse = false;
    for (std::size_t i = line.find("Stat: "); i != std::string::npos && i < line.size();) {
        if (line.compare(i, 2, "\x1b[") == 0) {
            const std::size_t end = line.find('m', i);
            if (end == std::string::npos)
                return false;
            std::string_view params(line.data() + i + 2, end - i - 2);
            while (true) {
                const std::string_view p = params.substr(0, params.find(';'));
                if (p == "7")
                    reverse = true;
                else if (p.empty() || p == "0" || p == "27")
                    reverse = false;
                if (p.size() == params.size())
                    break;
                params.remove_prefix(p.size() + 1);
            }
            i = end + 1;
        } else if (line.compare(i, flag.size(), flag) == 0) {
            return reverse;
        } else {
            ++i;
        }
    }
    return false;
}

// The letter header's To line names name (an address may follow).
bool addressedTo(const std::string& screen, std::string_view name)
{
    return lineWith(screen, "    To: ").starts_with("    To: " + std::string(name) + " ");
}

std::string shownBoxes(const gui::test::ReadFixture& fx)
{
    return fx.prompter.shown.join(QLatin1Char('|')).toStdString();
}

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
        {"2", "TECH", "Tech talk", forge::kAreaScan},
    };
    forge::Message hello;
    hello.area = "1";
    hello.from = "Bob Jones";
    hello.to = "All";
    hello.subject = "Hello there";
    hello.number = 7;
    hello.date = {2026, 3, 16, 10, 0, 0};
    hello.origin = {1, 234, 77, 0};
    hello.text = "Hi all\nHow are you?\n";
    forge::Message tech = hello;
    tech.area = "2";
    tech.from = "Ann Smith";
    tech.subject = "Modems";
    tech.number = 3;
    tech.text = "Which modem?\n";
    p.messages = {hello, tech};
    return p;
}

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
        {"2", "", "Tech talk", forge::kAreaScan},
    };
    forge::Message hello;
    hello.area = "1";
    hello.from = "BOB JONES";
    hello.to = "ALL";
    hello.subject = "Hello there";
    hello.number = 17;
    hello.date = {2026, 3, 16, 10, 0, 0};
    hello.text = "Hi all\nHow are you?\n";
    forge::Message tech = hello;
    tech.area = "2";
    tech.from = "ANN SMITH";
    tech.subject = "Modems";
    tech.number = 12;
    tech.text = "Which modem?\n";
    p.messages = {hello, tech};
    return p;
}

struct Kind {
    const char* name;
    forge::Packet (*packet)();
    const char* packetName; // the download packet in the mail folder
    const char* ourReply;   // what Save Replies writes into the reply folder
    const char* mmReply;    // the name mm looks for
    const char* replyTo;    // the answered message's author, as mm shows it
    const char* entryTo;    // as typed in the new message
    const char* entryToShown;
};

const Kind kKinds[] = {
    {"BlueWave", bluewavePacket, "TESTBW.SU1", "TESTBW.New", "testbw.new", "Bob Jones", "Carol White",
     "Carol White"},
    // QWK replies carry their names in capitals.
    {"Qwk", qwkPacket, "TESTQWK.QWK", "TESTQWK.REP", "testqwk.rep", "BOB JONES", "Carol White",
     "CAROL WHITE"},
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

class WriteWindowInterop : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (const auto why = missingPeers())
            GTEST_SKIP() << *why;
    }
};

// A Reply with its Subject changed and Private checked, and an Enter in the
// other area with its own To and Subject, typed and saved in Write Windows
// and packed by Save Replies: mm lists both under their areas with our To
// and Subject, marks only the first private, and shows each text as the
// Write Window saved it.
TEST_P(WriteWindowInterop, MmShowsWhatTheWriteWindowSaved)
{
    const Kind& kind = GetParam();
    WritingSession session;
    const fs::path packet = session.path("mail") / kind.packetName;
    forge::writeZip(kind.packet(), packet);
    CBWaveView* view = session.openPacket(packet);
    ASSERT_TRUE(view) << shownBoxes(session);
    auto& doc = view->document();
    ASSERT_EQ(doc.position().areaInfo.areaNumber(), "1");

    CBWReplyView* reply = session.write(view, command::kMessageReply);
    ASSERT_TRUE(reply);
    retype(fieldOf(reply, Hdr::SubjCombo), QStringLiteral("Our answer"));
    auto* privateBox = qobject_cast<QCheckBox*>(reply->headerView()->control(Hdr::Private));
    privateBox->click();
    ASSERT_TRUE(privateBox->isChecked());
    typeAtEnd(reply->textView(), QStringLiteral("\nFirst typed line\nSecond typed line"));
    reply->onCommand(gui::cmd::FileSave);
    ASSERT_TRUE(session.writeWindowsOpen().isEmpty()) << shownBoxes(session);

    view->onCommand(command::kNextArea);
    ASSERT_EQ(doc.position().areaInfo.areaNumber(), "2");
    CBWReplyView* entry = session.write(view, command::kMessageEnter);
    ASSERT_TRUE(entry);
    retype(fieldOf(entry, Hdr::ToCombo), QString::fromLatin1(kind.entryTo));
    retype(fieldOf(entry, Hdr::SubjCombo), QStringLiteral("New topic"));
    ASSERT_FALSE(qobject_cast<QCheckBox*>(entry->headerView()->control(Hdr::Private))->isChecked());
    typeAtEnd(entry->textView(), QStringLiteral("Text of a new message\nits last line"));
    entry->onCommand(gui::cmd::FileSave);
    ASSERT_TRUE(session.writeWindowsOpen().isEmpty()) << shownBoxes(session);

    // The texts as the Write Windows saved them, read before Save Replies.
    const auto records =
        upload::readReplies(upload::replyDirFile(doc.replyDirectory(), doc.packetId(), upload::ext::Upl));
    ASSERT_EQ(records.size(), 2u);
    std::vector<std::string> saved;
    for (const upload::UplRecord& record : records) {
        const auto file = upload::findReplyText(doc.replyDirectory(), record);
        ASSERT_TRUE(file) << record.fileName();
        saved.push_back(asShown(tarvelo::testing::readFileBytes(*file)));
    }
    EXPECT_NE(saved[0].find("\nFirst typed line\nSecond typed line\n"), std::string::npos) << saved[0];
    EXPECT_EQ(saved[1].rfind("Text of a new message\nits last line\n", 0), 0u) << saved[1];

    ASSERT_TRUE(doc.onSaveDocument()) << shownBoxes(session);
    const fs::path ours = session.path("replies") / kind.ourReply;
    ASSERT_TRUE(fs::exists(ours));

    const fs::path mmBase = session.path("mm");
    MmSession mm(mmBase);
    ASSERT_TRUE(copyFile(ours, mm.replyDir() / kind.mmReply));
    const fs::path download = mm.packetDir() / kind.packetName;
    forge::writeZip(kind.packet(), download);
    ASSERT_TRUE(mm.start(download));
    ASSERT_TRUE(mm.waitFor("Existing replies found")) << mm.screen();
    mm.keys({"Enter"}); // Save: keep them
    ASSERT_TRUE(mm.waitFor("Letters written by you")) << mm.screen();
    mm.keys({"Home", "Enter"}); // the REPLY area
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    const std::string list = mm.screen();
    const std::string first = lineWith(list, "Our answer");
    EXPECT_NE(first.find(kind.replyTo), std::string::npos) << list;
    EXPECT_NE(first.find("General talk"), std::string::npos) << list;
    const std::string second = lineWith(list, "New topic");
    EXPECT_NE(second.find(kind.entryToShown), std::string::npos) << list;
    EXPECT_NE(second.find("Tech talk"), std::string::npos) << list;

    mm.keys({"Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: General talk")) << mm.screen();
    const std::string replyScreen = mm.screen();
    EXPECT_NE(replyScreen.find("(1 of 2)"), std::string::npos) << replyScreen;
    EXPECT_TRUE(addressedTo(replyScreen, kind.replyTo)) << replyScreen;
    EXPECT_NE(replyScreen.find("Subj: Our answer\n\n" + saved[0]), std::string::npos)
        << "saved:\n" << saved[0] << "shown:\n" << replyScreen;
    EXPECT_TRUE(flagLit(attributedScreen(mmBase), "Pvt")) << replyScreen;

    mm.keys({"Escape"});
    ASSERT_TRUE(mm.waitFor("Letters written by you, by number")) << mm.screen();
    mm.keys({"Down", "Enter"});
    ASSERT_TRUE(mm.waitFor("REPLY in: Tech talk")) << mm.screen();
    const std::string entryScreen = mm.screen();
    EXPECT_TRUE(addressedTo(entryScreen, kind.entryToShown)) << entryScreen;
    EXPECT_NE(entryScreen.find("Subj: New topic\n\n" + saved[1]), std::string::npos)
        << "saved:\n" << saved[1] << "shown:\n" << entryScreen;
    const std::string attributed = attributedScreen(mmBase);
    EXPECT_TRUE(flagLit(attributed, "Read")) << attributed; // the flags are where we look
    EXPECT_FALSE(flagLit(attributed, "Pvt")) << attributed;
}

INSTANTIATE_TEST_SUITE_P(BothKinds, WriteWindowInterop, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvelo::interop

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets without a display, also when the tests are listed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvelo::platform::setOwnProgramDirectory(TQUZ_DIR);
    return RUN_ALL_TESTS();
}
