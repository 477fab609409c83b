// The Write Window in its MDI area on a forged packet: replies written,
// saved, reopened, closed with every answer, carbon-copied and routed.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSplitter>
#include <QTest>

#include <fstream>

#include "bluewave/packet_files.h"
#include "framework/font_records.h"
#include "framework/resources.h"
#include "gui/read/read_fixture.h"
#include "read/msg_text_view.h"
#include "reading/commands.h"
#include "replies/rep_doc.h"
#include "support/temp_dir.h"
#include "upload/upl_file.h"
#include "write/reply_hdr_view.h"
#include "write/reply_text_view.h"
#include "write/reply_view.h"
#include "write/write_services.h"
#include "write/write_windows.h"

namespace tarvelo::gui::test {

namespace command = reading::command;
using platform::Answer;
using Hdr = CBWReplyHdrVw;

namespace {

// The tests use these command ids as bare numbers: the first two are sent to a write window or
// queried there, and kForward goes to the packet view through openReply.
constexpr int kRimeRouting = 50049;
constexpr int kRimeReceipt = 50056;
constexpr int kForward = 50062;

// Builds the packet nearly all the tests share. Message 7 in area 12 is the one a fresh view
// stands on, so a reply to it carries replyTo 7 and its text file is named 12.001. The name Jane
// Roe gives the quote prefix "JR>", and the "(#1234)" line is what the routing test turns into
// "->1234<-". Area 31 has no messages, so it is reached only by choosing it in an area list.
forge::Packet replyPacket(forge::Kind kind = forge::Kind::BlueWave)
{
    forge::Packet p;
    p.kind = kind;
    p.id = kind == forge::Kind::Qwk ? "TESTQWK" : "DEMO";
    p.login = "JOHN DOE";
    p.alias = "Johnny";
    p.board = "Test Board";
    p.areas = {{"12", "GENERAL", "General chat"},
               {"20", "NETMAIL", "Netmail", forge::kAreaNetmail},
               {"31", "PRIVONLY", "Private only", forge::kAreaNoPublic}};
    forge::Message hello = message("12", "Hello", "Hi all\nHow are you?\n(#1234)\n", "Jane Roe", "All");
    hello.number = 7;
    hello.origin = {1, 2, 3, 0};
    forge::Message net = message("20", "Routing", "Netmail text\n", "Net Person", "Sysop");
    net.number = 1;
    net.origin = {2, 250, 10, 0};
    p.messages = {hello, net};
    return p;
}

std::string fileBytes(const fs::path& file)
{
    return tarvelo::testing::readFileBytes(file);
}

// Joins the packet view to the write windows. A reply or entry command in the view ends in
// windows.open, which hands the new frame to the first callback to be put into the MDI area; the
// second callback tells WriteWindows which frames are there. The windows member is built from
// writeServices and replyTemplate, so both have to stay declared before it: members are
// constructed in declaration order and destroyed in reverse.
class WriteFixture : public ReadFixture {
public:
    WriteFixture()
        : writeServices{settings(), prompter},
          windows(writeServices, replyTemplate,
                  [this](CChildFrame* window) {
                      // The area wraps the frame in a new sub window and makes that its parent.
                      // That is why the tests reach the close box through window->parentWidget().
                      QMdiSubWindow* sub = mdi.addSubWindow(window);
                      sub->setAttribute(Qt::WA_DeleteOnClose);
                      window->placeSubWindow(sub);
                      mdi.setActiveSubWindow(sub);
                  },
                  [this] {
                      QList<CChildFrame*> list;
                      // Creation order keeps the list stable while the user switches windows. The
                      // area also holds windows of other kinds; the cast gives null for those that
                      // are no CChildFrame, and they are left out.
                      for (QMdiSubWindow* sub : mdi.subWindowList(QMdiArea::CreationOrder))
                          if (auto* child = qobject_cast<CChildFrame*>(sub->widget()))
                              list.append(child);
                      return list;
                  })
    {
        host().setOpenReply([this](bluewave::CTarveloDoc& doc, reading::ReplyMode mode, std::uint32_t n) {
            windows.open(doc, mode, n);
        });
        writeWindows = &windows;
        writeServices.overtypeChanged = [this](bool on) { overtypeShown = on; };
    }

    // Reply documents belong to the template and services below.
    ~WriteFixture()
    {
        // Windows closed on the way are only deleted later: before the
        // template they belong to goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The area belongs to the base class and would outlive replyTemplate and writeServices, so
        // the remaining windows are deleted here, in the destructor's body, while both still
        // exist. subWindowList returns a list of its own, so deleting does not disturb the loop.
        for (QMdiSubWindow* sub : mdi.subWindowList())
            delete sub;
    }

    // Write windows in creation order, the newest last. One marked with the "closed" property no
    // longer counts even if its sub window is still in the area, so a test can count right after a
    // save without running the event loop first.
    QList<CBWReplyView*> writeWindowsOpen() const
    {
        QList<CBWReplyView*> list;
        for (QMdiSubWindow* sub : mdi.subWindowList(QMdiArea::CreationOrder))
            if (auto* window = qobject_cast<CBWReplyView*>(sub->widget()); window && !window->property("closed").toBool())
                list.append(window);
        return list;
    }

    // Sends the command and tells from the window count whether a write window came of it. Returns
    // the newest one, or null if the count did not grow, which is how the tests see a refused area
    // or a cancelled choice. A command that closed one window and opened another would also give
    // null.
    CBWReplyView* openReply(CBWaveView* view, int commandId = command::kMessageReply)
    {
        const auto before = writeWindowsOpen().size();
        view->onCommand(commandId);
        const auto open = writeWindowsOpen();
        return open.size() > before ? open.last() : nullptr;
    }

    // Reads the .UPL file from the reply directory instead of asking a window or document, so the
    // tests compare what really reached the disk. Tests where nothing may be written expect an
    // empty list here.
    std::vector<upload::UplRecord> records(const bluewave::CTarveloDoc& doc) const
    {
        return upload::readReplies(upload::replyDirFile(doc.replyDirectory(), doc.packetId(), upload::ext::Upl));
    }

    WriteServices writeServices;
    platform::DocumentTemplate replyTemplate;
    WriteWindows windows;
    // Last state reported through writeServices.overtypeChanged; shows that the editor passes the
    // change on and does not just keep it to itself.
    bool overtypeShown = false;
};

// Some header controls are combo boxes and some plain line edits; both come back as the line edit
// the user types in. The result is null for any other control, such as a check box, and for a
// combo box that is not editable.
QLineEdit* fieldOf(CBWReplyView* window, Hdr::Control id)
{
    QWidget* w = window->headerView()->control(id);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

// False both when the window does not know the command and when it knows it but has it disabled.
// updateCommand has to run first, because it is what fills in ui.
bool enabled(CBWReplyView* window, int id)
{
    CmdUI ui(id);
    return window->updateCommand(ui) && ui.enabled();
}

// Types through key events, so the text takes the same path as a user's typing. Line breaks are
// sent as the Return key: "\nFine, thanks." splits into an empty piece and "Fine, thanks.", which
// gives Return first and then the words.
void typeAtEnd(CBWReplyTextVw* editor, const QString& text)
{
    editor->moveCursor(QTextCursor::End);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

} // namespace

// Each test builds its own WriteFixture, so settings, packet and windows start afresh. The
// overtype state is the exception: it is static in CBWReplyTextVw and carries over from one test
// to the next.
class WriteWindowTest : public QObject {
    Q_OBJECT

private slots:
    void aReplyIsSavedAndOpensAgainWithoutStackingItsEnding();
    void closeQuestions_data();
    void closeQuestions();
    void qwkFieldsRefuseMoreThanTheHeaderHolds();
    void aReadOnlyAreaTakesNoMessage();
    void privateTogglesOnlyItsBit();
    void anotherAreaIsStoredOnSave();
    void theAreaListMatchesTheExactAreaNumber();
    void theReplyFontLaysOutBothPanes();
    void overtypeReplacesTheCharacterAfterTheCaret();
    void aLongTypedLineIsSavedAsItsWrappedLines();
    void carbonCopyInANetmailAreaAsksForEachAddress();
    void routingWithReceiptGoesOnTop();
    void pastedUtf8IsSavedAsCp437();
    void aCharacterWithoutDosFormStopsTheSave();
    void closingThePacketAsksEveryWriteWindow();
    void printsTheHeaderLinesAndTheText();
    void forwardOpensANewMessageInTheChosenArea();
};

// Follows one reply through two saves. The ending (signature, product line, tag line) is added on
// saving and has to be taken off again on loading, or the second save would write it twice.
void WriteWindowTest::aReplyIsSavedAndOpensAgainWithoutStackingItsEnding()
{
    WriteFixture fx;
    const fs::path tags = fx.path("tags.txt");
    {
        std::ofstream(tags) << "Tag one\r\n";
    }
    fx.settings().set(settings::key::TagLineFile, tags.string());
    // The %N becomes a line break: the saved file has "Bye" and "John" on separate lines.
    fx.settings().set(settings::key::Signature, "Bye%NJohn");
    fx.settings().set(settings::key::AutoSign, 1);
    CBWaveView* view = fx.open(replyPacket());
    QVERIFY(view);
    auto& doc = view->document();

    CBWReplyView* window = fx.openReply(view);
    QVERIFY(window);
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" (Reply)")));
    QCOMPARE(fieldOf(window, Hdr::ToCombo)->text(), QStringLiteral("Jane Roe"));
    QCOMPARE(fieldOf(window, Hdr::SubjCombo)->text(), QStringLiteral("Hello"));
    QCOMPARE(fieldOf(window, Hdr::FromEdit)->text(), QStringLiteral("JOHN DOE"));
    QCOMPARE(fieldOf(window, Hdr::TagCombo)->text(), QStringLiteral("Tag one"));
    QVERIFY(window->textView()->toPlainText().startsWith(QStringLiteral("JR>Hi all\nJR>How are you?")));

    typeAtEnd(window->textView(), QStringLiteral("\nFine, thanks."));
    window->onCommand(cmd::FileSave);
    // Saving also closes the window; there is no separate close command here.
    QVERIFY(fx.writeWindowsOpen().isEmpty());

    auto saved = fx.records(doc);
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].to(), std::string("Jane Roe"));
    QCOMPARE(saved[0].echoTag(), std::string("GENERAL"));
    QCOMPARE(saved[0].replyTo(), 7u);
    // The name is the area number with a counter as its extension, so the first reply in area 12
    // is 12.001.
    QCOMPARE(saved[0].fileName(), std::string("12.001"));
    const fs::path textFile = doc.replyDirectory() / "12.001";
    const std::string text = fileBytes(textFile);
    QVERIFY(text.find("JR>How are you?\r\n") != std::string::npos);
    QVERIFY(text.find("Fine, thanks.\r\n\r\nBye\r\nJohn\r\n * Tarvelo 1.20 *\r\n... Tag one") != std::string::npos);
    // Index 0 is the record of the packet's first message, the one answered. Saving the reply
    // marks it as replied in the packet's own .Xti file.
    const auto status = bluewave::readXti(doc.packetFile(".Xti"), 0);
    QVERIFY(status && (status->status() & bluewave::xti_flag::kReplied));

    // Edited once more from the Replies list: same file, same record, one ending.
    view->onCommand(command::kMoveToReplies);
    // The Replies list opens as a view of its own and becomes the active sub window; the check
    // against view makes sure the command below does not go to the packet's message list.
    auto* replies = qobject_cast<CBWaveView*>(fx.mdi.activeSubWindow()->widget());
    QVERIFY(replies && replies != view);
    // In the Replies list the Enter command opens the stored reply and not an empty entry. The
    // title still says Reply, as the record kept the number it answers.
    CBWReplyView* again = fx.openReply(replies, command::kMessageEnter);
    QVERIFY(again);
    QVERIFY(again->windowTitle().endsWith(QStringLiteral(" (Reply)")));
    // The text ends with the user's last words: signature, product line and tag are no longer in
    // the editor, and the tag is back in its field instead.
    QVERIFY(again->textView()->toPlainText().endsWith(QStringLiteral("Fine, thanks.")));
    QCOMPARE(fieldOf(again, Hdr::TagCombo)->text(), QStringLiteral("Tag one"));
    typeAtEnd(again->textView(), QStringLiteral(" Bye."));
    again->onCommand(cmd::FileSave);
    saved = fx.records(doc);
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].replyTo(), 7u);
    const std::string second = fileBytes(textFile);
    QVERIFY(second.find("Fine, thanks. Bye.\r\n\r\nBye\r\nJohn\r\n * Tarvelo 1.20 *\r\n... Tag one") != std::string::npos);
    // The first and the last occurrence are at the same place, so there is just one. The check
    // above has already shown that there is at least one, so this cannot pass on two failed
    // searches.
    QCOMPARE(second.find("Tarvelo 1.20"), second.rfind("Tarvelo 1.20"));
}

// Each row is one way of closing, with the answer queued for the question and the three results
// expected. In rows where asked is false the Yes is only a filler. AskSaveReplyCancel, for
// example, edits a reply, uses File Close with the setting at 1 and answers Cancel: the question
// appears, no record is written and the window stays.
void WriteWindowTest::closeQuestions_data()
{
    QTest::addColumn<int>("askSaveReply");
    QTest::addColumn<int>("opening");  // Enter or Reply
    QTest::addColumn<bool>("closeBox"); // else File Close
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("stillOpen");
    const int reply = command::kMessageReply;
    const int enter = command::kMessageEnter;
    // The answers travel as int because that is the column's type; closeQuestions turns them back
    // into Answer.
    const int yes = int(Answer::Yes), no = int(Answer::No), cancel = int(Answer::Cancel);
    // File Close counts as finishing the reply: with the setting at 0 even an untouched one is
    // written without a question. The close box drops the same untouched reply, as
    // CloseBoxUntouchedReply shows.
    QTest::newRow("FileCloseWritesWithoutAQuestion") << 0 << reply << false << false << yes << false << true << false;
    QTest::newRow("AskSaveReplyYes") << 1 << reply << false << true << yes << true << true << false;
    QTest::newRow("AskSaveReplyNo") << 1 << reply << false << true << no << true << false << false;
    QTest::newRow("AskSaveReplyCancel") << 1 << reply << false << true << cancel << true << false << true;
    QTest::newRow("CloseBoxUntouchedReply") << 0 << reply << true << false << yes << false << false << false;
    QTest::newRow("CloseBoxEditedYes") << 0 << reply << true << true << yes << true << true << false;
    QTest::newRow("CloseBoxEditedNo") << 0 << reply << true << true << no << true << false << false;
    QTest::newRow("CloseBoxEditedCancel") << 0 << reply << true << true << cancel << true << false << true;
    // An entry starts without quoted text, so an untouched one is not worth keeping and File Close
    // drops it silently. Once something is typed, the next row expects it to be written.
    QTest::newRow("UntouchedEntryFileCloseWritesNothing") << 0 << enter << false << false << yes << false << false << false;
    QTest::newRow("EditedEntryFileCloseWrites") << 0 << enter << false << true << yes << false << true << false;
}

void WriteWindowTest::closeQuestions()
{
    QFETCH(int, askSaveReply);
    QFETCH(int, opening);
    QFETCH(bool, closeBox);
    QFETCH(bool, edit);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    QFETCH(bool, stillOpen);
    WriteFixture fx;
    fx.settings().set(settings::key::AskSaveReply, askSaveReply);
    CBWaveView* view = fx.open(replyPacket());
    QVERIFY(view);
    CBWReplyView* window = fx.openReply(view, opening);
    QVERIFY(window);
    QVERIFY(window->windowTitle().endsWith(opening == command::kMessageEnter ? QStringLiteral(" (Entry)")
                                                                          : QStringLiteral(" (Reply)")));
    if (edit)
        typeAtEnd(window->textView(), QStringLiteral("More"));
    // Cleared only after the window is open, so that prompts from opening do not count as the
    // close question and do not use up the queued answer.
    fx.prompter.shown.clear();
    fx.prompter.answers = {Answer(answer)};
    if (closeBox)
        window->parentWidget()->close();
    else
        window->onCommand(cmd::FileClose);
    QCoreApplication::processEvents();

    QCOMPARE(fx.prompter.shown.contains(QStringLiteral("Save Message ?")), asked);
    QCOMPARE(fx.records(view->document()).size(), std::size_t(written ? 1 : 0));
    QCOMPARE(fx.writeWindowsOpen().size(), stillOpen ? 1 : 0);
}

// A read-only area refuses both a reply and a new message, each with one message box and without a
// window.
void WriteWindowTest::aReadOnlyAreaTakesNoMessage()
{
    forge::Packet p = replyPacket(forge::Kind::Qwk);
    // Only the line for area 12 has the R, and area 12 is where the view stands after opening.
    p.files = {{"TOREADER.EXT", "AREA 12 aR\r\nAREA 20 a\r\n"}};
    WriteFixture fx;
    CBWaveView* view = fx.open(p);
    QVERIFY(view);
    QCOMPARE(view->document().position().areaInfo.areaNumber(), std::string("12"));
    fx.prompter.shown.clear();
    QVERIFY(!fx.openReply(view));
    QVERIFY(!fx.openReply(view, command::kMessageEnter));
    QCOMPARE(fx.prompter.shown.size(), 2);
    QVERIFY(fx.prompter.shown.first().contains(QStringLiteral("read-only")));
    QCOMPARE(fx.writeWindowsOpen().size(), 0);
}

// The limits depend on the packet's format and on whether the board takes long headers, so three
// packets are opened, each with its own fixture.
void WriteWindowTest::qwkFieldsRefuseMoreThanTheHeaderHolds()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket(forge::Kind::Qwk));
    QVERIFY(view);
    CBWReplyView* window = fx.openReply(view);
    QVERIFY(window);
    Hdr* form = window->headerView();
    QCOMPARE(form->limitOf(Hdr::FromEdit), 25);
    QCOMPARE(form->limitOf(Hdr::ToCombo), 25);
    QCOMPARE(form->limitOf(Hdr::SubjCombo), 25);
    QCOMPARE(form->limitOf(Hdr::TagCombo), 57);

    QLineEdit* subject = fieldOf(window, Hdr::SubjCombo);
    subject->selectAll();
    // Typing over the selection fills the field exactly to its limit. The record follows without a
    // save, which is why it can be compared at once.
    QTest::keyClicks(subject, QString(25, QLatin1Char('s')));
    QCOMPARE(window->document().record().subject(), std::string(25, 's'));
    fx.prompter.shown.clear();
    // The 26th character is refused as it is typed: one message appears, and both the field and
    // the record keep their 25 characters.
    QTest::keyClicks(subject, QStringLiteral("x"));
    QCOMPARE(fx.prompter.shown, QStringList{QStringLiteral("Please enter no more than 25 characters.")});
    QCOMPARE(window->document().record().subject(), std::string(25, 's'));
    QCOMPARE(subject->text(), QString(25, QLatin1Char('s')));

    // a board with long headers takes a long To and Subject (sent as QWKE lines)
    forge::Packet longOne = replyPacket(forge::Kind::Qwk);
    // Long headers raise the limits of To and Subject only; From stays at 25.
    longOne.longHeaders = forge::LongHeaders::HeadersDat;
    WriteFixture lf;
    CBWReplyView* longWindow = lf.openReply(lf.open(longOne));
    QVERIFY(longWindow);
    QCOMPARE(longWindow->headerView()->limitOf(Hdr::FromEdit), 25);
    QCOMPARE(longWindow->headerView()->limitOf(Hdr::ToCombo), 35);
    QCOMPARE(longWindow->headerView()->limitOf(Hdr::SubjCombo), 71);

    // Blue Wave keeps the zero byte of its 36-byte name fields.
    WriteFixture bw;
    CBWReplyView* bwWindow = bw.openReply(bw.open(replyPacket()));
    QVERIFY(bwWindow);
    QCOMPARE(bwWindow->headerView()->limitOf(Hdr::FromEdit), 35);
    QCOMPARE(bwWindow->headerView()->limitOf(Hdr::SubjCombo), 71);
}

// Starts from 0x0013, which has bits 0x10, 0x02 and 0x01 set. The first click clears 0x02 and
// leaves 0x0011, the second sets it again; the other two bits must survive both.
void WriteWindowTest::privateTogglesOnlyItsBit()
{
    WriteFixture fx;
    CBWReplyView* window = fx.openReply(fx.open(replyPacket()));
    QVERIFY(window);
    auto& record = window->document().record();
    record.setMsgAttr(0x0013);
    auto* privateBox = qobject_cast<QCheckBox*>(window->headerView()->control(Hdr::Private));
    // The attributes above were set in the record directly, past the check box. It is ticked here
    // to match them, so that the first click is one that unticks it.
    privateBox->setChecked(true);
    privateBox->click();
    QCOMPARE(record.msgAttr(), std::uint16_t(0x0011));
    privateBox->click();
    QCOMPARE(record.msgAttr(), std::uint16_t(0x0013));
    QVERIFY(window->document().isModified());
}

// Changing the area reaches the document at once, but the record on disk is written with the save:
// echo tag, area flags and file name are all those of area 31, not of the area replied from.
void WriteWindowTest::anotherAreaIsStoredOnSave()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    CBWReplyView* window = fx.openReply(view);
    QVERIFY(window);
    auto* area = qobject_cast<QComboBox*>(window->headerView()->control(Hdr::AreaList));
    QCOMPARE(area->currentText(), QStringLiteral("12  General chat"));
    // Entries are matched by their whole text, number, two blanks and description. A text not in
    // the list would give index -1 and leave the box without a selection.
    area->setCurrentIndex(area->findText(QStringLiteral("31  Private only")));
    auto* privateBox = qobject_cast<QCheckBox*>(window->headerView()->control(Hdr::Private));
    QVERIFY(privateBox->isChecked());
    // The area takes no public messages, so the box is ticked for the user and locked.
    QVERIFY(!privateBox->isEnabled());
    QCOMPARE(window->document().areaText(), std::string("31  Private only"));
    window->onCommand(cmd::FileSave);
    const auto saved = fx.records(view->document());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].echoTag(), std::string("PRIVONLY"));
    QCOMPARE(saved[0].areaFlags(), forge::kAreaNoPublic);
    QCOMPARE(saved[0].fileName(), std::string("31.001"));
    QVERIFY(saved[0].isPrivate());
}

// The message lies in the middle one of three areas with letters for numbers, so that settling on
// the first or the last entry would both show up as a wrong area.
void WriteWindowTest::theAreaListMatchesTheExactAreaNumber()
{
    // Read as integers, "A", "B" and "C" are all 0 and the last one won.
    forge::Packet p = replyPacket();
    p.areas = {{"A", "ALPHA", "Alpha"}, {"B", "BRAVO", "Bravo"}, {"C", "CHARLIE", "Charlie"}};
    p.messages = {message("B", "In B", "Text\n", "Jane Roe", "All")};
    WriteFixture fx;
    CBWaveView* view = fx.open(p);
    CBWReplyView* window = fx.openReply(view);
    QVERIFY(window);
    auto* area = qobject_cast<QComboBox*>(window->headerView()->control(Hdr::AreaList));
    QCOMPARE(area->count(), 3);
    QCOMPARE(area->currentText(), QStringLiteral("B  Bravo"));
    window->onCommand(cmd::FileSave);
    const auto saved = fx.records(view->document());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].echoTag(), std::string("BRAVO"));
}

void WriteWindowTest::theReplyFontLaysOutBothPanes()
{
    WriteFixture fx;
    CBWReplyView* window = fx.openReply(fx.open(replyPacket()));
    QVERIFY(window);
    const int paneBefore = window->headerView()->paneHeight();
    settings::FontRecord big = toFontRecord(defaultFixedFont());
    // A negative height in a font record means the character height in pixels, so -32 has to come
    // out as a pixel size of 32 in both panes.
    big.height = -32;
    window->document().setReplyFont(big);
    QCOMPARE(window->textView()->font().pixelSize(), 32);
    QCOMPARE(window->headerView()->font().pixelSize(), 32);
    QVERIFY(window->headerView()->paneHeight() > paneBefore);
    // A taller header font needs a taller header pane, and the splitter has to give it that room,
    // or the lower fields would be cut off.
    QCOMPARE(window->splitter()->sizes().first(), window->headerView()->paneHeight());
    QCOMPARE(fx.settings().readInt("ReplyFont", "Height", 0), -32);
    // 75 columns and the caret's, whatever the window's width
    QCOMPARE(window->textView()->lineWrapColumnOrWidth(), window->textView()->wrapWidth());
}

// Overtype replaces characters within a line but never the line end. The caret gets wider while it
// is on, so the user can see the mode.
void WriteWindowTest::overtypeReplacesTheCharacterAfterTheCaret()
{
    WriteFixture fx;
    CBWReplyView* window = fx.openReply(fx.open(replyPacket()), command::kMessageEnter);
    QVERIFY(window);
    CBWReplyTextVw* editor = window->textView();
    editor->setPlainText(QStringLiteral("abc\nxyz"));
    editor->moveCursor(QTextCursor::Start);
    const int insertCaret = editor->cursorWidth();
    QTest::keyClick(editor, Qt::Key_Insert);
    QVERIFY(CBWReplyTextVw::overtype());
    QVERIFY(fx.overtypeShown);
    QVERIFY(editor->cursorWidth() > insertCaret);
    // "X." goes over "ab", which leaves the caret before the "c".
    QTest::keyClicks(editor, QStringLiteral("X."));
    QCOMPARE(editor->toPlainText(), QStringLiteral("X.c\nxyz"));
    // at a line end the character goes in before it
    QTest::keyClicks(editor, QStringLiteral("de"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("X.de\nxyz"));
    // The second Insert switches back to inserting, and as the mode is shared by all editors, it
    // also leaves it off for the tests that follow.
    QTest::keyClick(editor, Qt::Key_Insert);
    QVERIFY(!CBWReplyTextVw::overtype());
    QTest::keyClicks(editor, QStringLiteral("!"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("X.de!\nxyz"));
}

// Lines wrapped on screen are saved as separate lines, so the file reads the way the editor showed
// it.
void WriteWindowTest::aLongTypedLineIsSavedAsItsWrappedLines()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    CBWReplyView* window = fx.openReply(view, command::kMessageEnter);
    QVERIFY(window);
    QString line;
    // 24 rounds of 5 characters make 120, and 119 remain once the last blank is cut off: too long
    // for one line of at most 76 characters, short enough for two.
    while (line.size() < 120)
        line += QStringLiteral("word ");
    line.chop(1);
    typeAtEnd(window->textView(), line);
    // Taken before the save, because the save closes the window and its editor.
    const auto lines = window->textView()->displayLines();
    QCOMPARE(lines.size(), std::size_t(2));
    QVERIFY(lines[0].size() <= 76 && lines[0].size() > 60);
    // The two pieces joined give the typed line back, so the blank at the break stays with its
    // line and nothing is lost in wrapping.
    QCOMPARE(QString::fromStdString(lines[0] + lines[1]), line);
    window->onCommand(cmd::FileSave);
    const std::string text = fileBytes(view->document().replyDirectory() / "12.001");
    QVERIFY(text.starts_with(lines[0] + "\r\n" + lines[1] + "\r\n"));
}

namespace {

// Stands in for the address question. It keeps the address each call proposes and answers with the
// same one every time; it never returns an empty optional, so no copy is cancelled.
class CountingNetmail final : public replies::NetmailAsker {
public:
    std::optional<replies::NetmailInfo> askNetmail(const replies::NetmailInfo& start) override
    {
        starts.push_back(start);
        return replies::NetmailInfo{1, 234, 56, 0, upload::net_attr::kCrash};
    }
    std::vector<replies::NetmailInfo> starts;
};

} // namespace

// Each addressee of a netmail needs an address, so the reply and its two copies ask three times
// and make three records, with the original addressee first.
void WriteWindowTest::carbonCopyInANetmailAreaAsksForEachAddress()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    view->onCommand(command::kNextArea);
    QCOMPARE(view->document().position().areaInfo.areaNumber(), std::string("20"));
    CBWReplyView* window = fx.openReply(view);
    QVERIFY(window);
    CountingNetmail netmail;
    // The document gets a bare pointer, so the asker has to live for as long as the document may
    // ask. carbonCopy below asks, saves and closes the window before it returns.
    window->document().setNetmailAsker(&netmail);
    window->carbonCopy({"Alice Able", std::string(40, 'b')});

    QCOMPARE(netmail.starts.size(), std::size_t(3));
    // The first question proposes the address the answered message came from, 2:250/10, hence zone
    // 2.
    QCOMPARE(netmail.starts[0].zone, std::uint16_t(2));
    const auto saved = fx.records(view->document());
    QCOMPARE(saved.size(), std::size_t(3));
    QCOMPARE(saved[0].to(), std::string("Net Person"));
    QCOMPARE(saved[1].to(), std::string("Alice Able"));
    // The name of 40 characters is cut to the 35 that a Blue Wave name field holds.
    QCOMPARE(saved[2].to(), std::string(35, 'b'));
    for (const auto& record : saved) {
        QCOMPARE(record.destNet(), std::uint16_t(234));
        QVERIFY(record.isNetmail());
    }
    QVERIFY(fx.writeWindowsOpen().isEmpty());
}

// The number for the routing line is taken from the "(#1234)" in the answered message, and the
// line goes above the quoted text. The command also makes the reply private.
void WriteWindowTest::routingWithReceiptGoesOnTop()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    CBWReplyView* window = fx.openReply(view);
    QVERIFY(window);
    QVERIFY(enabled(window, kRimeReceipt));
    QVERIFY(enabled(window, kRimeRouting));
    window->onCommand(kRimeReceipt);
    QVERIFY(window->textView()->toPlainText().startsWith(QStringLiteral("->1234<-\nJR>Hi all")));
    auto* privateBox = qobject_cast<QCheckBox*>(window->headerView()->control(Hdr::Private));
    QVERIFY(privateBox->isChecked());

    // A new message answers nothing, so there is no number to route to and the command is
    // disabled.
    CBWReplyView* entry = fx.openReply(view, command::kMessageEnter);
    QVERIFY(!enabled(entry, kRimeRouting));
}

void WriteWindowTest::pastedUtf8IsSavedAsCp437()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    CBWReplyView* window = fx.openReply(view, command::kMessageEnter);
    QVERIFY(window);
    const fs::path file = fx.path("paste.txt");
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the c, a and f of "caf" are such digits.
    std::ofstream(file, std::ios::binary) << "\xE2\x80\x9C" "caf\xC3\xA9" "\xE2\x80\x9D it\xE2\x80\x99s \xE2\x80\x94 ok\xE2\x80\xA6\r\n";
    QVERIFY(window->textView()->pasteFromFile(QString::fromStdString(file.string())));
    // too big or empty: nothing
    std::ofstream(fx.path("big.txt"), std::ios::binary) << std::string(32768, 'x');
    std::ofstream(fx.path("empty.txt"), std::ios::binary) << "";
    QVERIFY(!window->textView()->pasteFromFile(QString::fromStdString(fx.path("big.txt").string())));
    QVERIFY(!window->textView()->pasteFromFile(QString::fromStdString(fx.path("empty.txt").string())));
    window->onCommand(cmd::FileSave);
    const std::string text = fileBytes(view->document().replyDirectory() / "12.001");
    // The e with acute has a CP437 code of its own, 0x82. Curly quotes, the long dash and the
    // ellipsis have none and become their plain ASCII forms, the ellipsis as three dots.
    QVERIFY(text.starts_with("\"caf\x82\" it's - ok...\r\n"));
}

// The euro sign has no CP437 code and no plain substitute, so the save stops before a record is
// written. The message names the character and its line, and the window stays open so that the
// text can be corrected.
void WriteWindowTest::aCharacterWithoutDosFormStopsTheSave()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    CBWReplyView* window = fx.openReply(view, command::kMessageEnter);
    QVERIFY(window);
    window->textView()->setPlainText(QStringLiteral("Price:\n10 \u20AC only"));
    fx.prompter.shown.clear();
    window->onCommand(cmd::FileSave);
    QCOMPARE(fx.prompter.shown.size(), 1);
    QVERIFY(fx.prompter.shown[0].contains(QStringLiteral("\"\u20AC\" (U+20AC) in line 2")));
    QCOMPARE(fx.records(view->document()).size(), std::size_t(0));
    QCOMPARE(fx.writeWindowsOpen().size(), 1);
}

// Neither window has been typed in, yet closing the packet asks about each. The answers are used
// up in the order of the questions, and one Cancel is enough to keep the packet open.
void WriteWindowTest::closingThePacketAsksEveryWriteWindow()
{
    WriteFixture fx;
    CBWaveView* view = fx.open(replyPacket());
    QVERIFY(fx.openReply(view));
    QVERIFY(fx.openReply(view, command::kMessageEnter));
    fx.prompter.shown.clear();
    // the first is saved, the second cancels: the packet stays open
    fx.prompter.answers = {Answer::Yes, Answer::Cancel};
    QVERIFY(!view->queryClose());
    QCOMPARE(fx.prompter.shown.count(QStringLiteral("Save Message ?")), 2);
    // The cancel does not undo the reply saved just before it: its record stays and its window is
    // gone, while the second window remains.
    QCOMPARE(fx.records(view->document()).size(), std::size_t(1));
    QCoreApplication::processEvents();
    QCOMPARE(fx.writeWindowsOpen().size(), 1);
}

// Prints to a PDF and reads the text back with the external tool pdftotext; without that tool the
// test is skipped, not failed.
void WriteWindowTest::printsTheHeaderLinesAndTheText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    WriteFixture fx;
    CBWReplyView* window = fx.openReply(fx.open(replyPacket()));
    QVERIFY(window);
    // Sets the bit behind the PVT that the printed header must show.
    window->document().record().setMsgAttr(upload::msg_attr::kPrivate);
    typeAtEnd(window->textView(), QStringLiteral("\nPrinted reply text"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = QString::fromStdString(fx.path("reply.pdf").string());
    printer.setOutputFileName(pdf);
    QVERIFY(window->textView()->printTo(printer));
    QProcess run;
    // The dash makes pdftotext write to standard output, where the test picks it up.
    run.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    // pdftotext takes the header's columns apart
    for (const char* piece : {"Area # 12 General chat", "(Reply)", "From", ": JOHN DOE", "To", ": Jane Roe",
                              "PVT", "Subj", ": Hello"})
        QVERIFY2(text.contains(QLatin1String(piece)), piece);
    QVERIFY(text.contains(QStringLiteral("JR>How are you?")));
    QVERIFY(text.contains(QStringLiteral("Printed reply text")));
}

// A forward is a new message made from an old one: it quotes the text and keeps the subject, but
// has no addressee and answers no number. The area is asked for first.
void WriteWindowTest::forwardOpensANewMessageInTheChosenArea()
{
    WriteFixture fx;
    fx.services.forwardMessage = [&fx](bluewave::CTarveloDoc& doc, const reading::ForwardedMessage& message) {
        fx.windows.openForward(doc, message);
    };
    QStringList offered;
    // Empty stands for Cancel. The callback below refers to this variable, so setting it later
    // changes the answer without installing the callback again.
    std::optional<std::size_t> choice;
    fx.services.chooseForwardArea = [&](const std::vector<bluewave::InfArea>& areas, QWidget*) {
        for (const auto& area : areas)
            offered << QString::fromStdString(area.areaNumber());
        return choice;
    };
    forge::Packet packet = replyPacket();
    // A fixed date text, because the first line of the forwarded message quotes it as it stands
    // and is compared in full below.
    packet.messages[0].rawDate = "Dec 16 26  10:00:00";
    CBWaveView* view = fx.open(packet);
    QVERIFY(view);
    QCOMPARE(view->document().position().areaInfo.areaNumber(), std::string("12"));

    // Cancel in the area choice opens nothing.
    QCOMPARE(fx.openReply(view, kForward), nullptr);
    // Compared after the first call only: each further call adds the areas to the list once more.
    QCOMPARE(offered, (QStringList{"12", "20", "31"}));

    // An index into the offered areas, counted from 0: 12, 20, then 31.
    choice = 2;
    CBWReplyView* window = fx.openReply(view, kForward);
    QVERIFY(window);
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" (Entry)")));
    QCOMPARE(window->document().area().areaNumber(), std::string("31"));
    auto* area = qobject_cast<QComboBox*>(window->headerView()->control(Hdr::AreaList));
    QVERIFY(area);
    QCOMPARE(area->currentText(), QStringLiteral("31  Private only"));
    QCOMPARE(fieldOf(window, Hdr::SubjCombo)->text(), QStringLiteral("Hello"));
    QCOMPARE(fieldOf(window, Hdr::ToCombo)->text(), QString());
    QCOMPARE(window->textView()->toPlainText(),
             QStringLiteral("Forwarded from General chat, by Jane Roe, on Dec 16 26  10:00:00\n"
                            "JR>Hi all\nJR>How are you?\nJR>(#1234)\n"));
    QCOMPARE(window->document().replyTo(), 0u);

    // The forwarded text is the user's: closing asks before it goes.
    fx.prompter.shown.clear();
    fx.prompter.answers = {Answer::Cancel};
    // Nobody has typed here, but unlike an untouched entry the window already holds text, so the
    // close box asks, and Cancel keeps it open.
    window->parentWidget()->close();
    QCoreApplication::processEvents();
    QVERIFY(fx.prompter.shown.contains(QStringLiteral("Save Message ?")));
    QCOMPARE(fx.writeWindowsOpen().size(), 1);

    // The addressee is still missing at this point, so it is typed in before saving.
    QTest::keyClicks(fieldOf(window, Hdr::ToCombo), QStringLiteral("Sysop"));
    window->onCommand(cmd::FileSave);
    const auto saved = fx.records(view->document());
    QCOMPARE(saved.size(), std::size_t(1));
    QCOMPARE(saved[0].echoTag(), std::string("PRIVONLY"));
    QCOMPARE(saved[0].subject(), std::string("Hello"));
    QCOMPARE(saved[0].replyTo(), 0u);
}

} // namespace tarvelo::gui::test

// Supplies main with the application object the widgets need. The .moc file has to be included
// after the class, because a Q_OBJECT class defined in a .cpp file gets its generated code that
// way.
QTEST_MAIN(tarvelo::gui::test::WriteWindowTest)
#include "write_window_test.moc"
