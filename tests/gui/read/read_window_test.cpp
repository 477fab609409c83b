// The Read Window on forged packets: header lines, text pane, keys, font,
// placement, printing to PDF and the hand-over to the ANSI viewer.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "bluewave/packet_files.h"
#include "packets/archiver.h"
#include "framework/command_target.h"
#include "read/display_text.h"
#include "read/header_view.h"
#include "read/message_printer.h"
#include "read/msg_text_view.h"
#include "read_fixture.h"
#include "reading/commands.h"
#include "settings/fonts.h"

using namespace tarvelo;
using namespace tarvelo::gui;
using namespace tarvelo::gui::test;
namespace command = reading::command;

namespace {

constexpr int kViewAnsi = 50035;
constexpr int kForward = 50062;

QString itemAt(const std::vector<reading::HeaderItem>& items, int line, int column)
{
    for (const auto& item : items)
        if (item.line == line && item.column == column)
            return QString::fromStdString(item.text);
    return QStringLiteral("<none>");
}

QString subjectOf(const CBWaveView& window)
{
    return QString::fromStdString(window.document().position().header.subject());
}

// Asks the targets in chain order, and the first one that handles the id decides its state. Each
// target gets a fresh CmdUI, so one that declines leaves nothing behind. An id that no target
// knows reads as disabled, the same as one switched off by its handler.
CmdUI query(CBWaveView& window, int id)
{
    for (CommandTarget* target : window.commandChain()) {
        CmdUI ui(id);
        if (target->updateCommand(ui))
            return ui;
    }
    CmdUI none(id);
    none.enable(false);
    return none;
}

// A file that can't be opened gives "<missing>", so a failed comparison shows the difference
// between no file and an empty one.
QByteArray readAll(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Pixels from the top of the first text row to the top of the second.
int rowDistance(const CMsgTextView& text)
{
    // Needs a document of at least two blocks. The distance is measured between block tops, so it
    // includes any spacing between rows, and it is rounded because the layout works in fractions
    // of a pixel.
    const QTextBlock first = text.document()->firstBlock();
    const auto* layout = text.document()->documentLayout();
    return qRound(layout->blockBoundingRect(first.next()).top() - layout->blockBoundingRect(first).top());
}

QString longText(int lines)
{
    QString text;
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("Line %1\n").arg(i, 3, 10, QLatin1Char('0'));
    return text;
}

// A font record of the given face and pixel height.
settings::FontRecord pixelFont(const QString& family, int pixels)
{
    // The record keeps a pixel height as a negative number: 12 pixels are stored as -12.
    // fontChangeResizesHeaderPane checks the same convention the other way round.
    settings::FontRecord record;
    record.faceName = family.toStdString();
    record.height = -pixels;
    return record;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name without it. A test that needs a window builds its own
// ReadFixture, so settings, packets and queued answers don't carry over to the next test or row.
class ReadWindowTest : public QObject {
    Q_OBJECT

private slots:
    void packingWaitsForTheRunningArchiver();
    void headerLines_data();
    void headerLines();
    void headerColumns();
    void headerFollowsTheDocument();
    void qwkMessageShowsItsFullNumber();
    void textPaneShowsDosGlyphs();
    void boxRowsTouch_data();
    void boxRowsTouch();
    void wrapsAt79Columns_data();
    void wrapsAt79Columns();
    void emptyAreaText();
    void keys_data();
    void keys();
    void pageCommandsScrollTheText();
    void fontChangeResizesHeaderPane();
    void savePosition_data();
    void savePosition();
    void savePositionOfAnIconKeepsTheSavedOne();
    void commandStates();
    void closeAsksThePacket();
    void newWindowAndSort();
    void windowOpenedBesideAMaximisedOne();
    void cascadeKeepsWindowsLarge();
    void printsThreePagesToPdf();
    void systemPrinterFontMeansThePrintersOwn();
    void ansiViewHandsOverTheMessage();
    void ansiViewNeverWritesThroughALink();
    void ansiViewReportsAStartFailure();
    void controlLinesHiddenUntilShown();
    void rot13ForTheMessageShownOnly();
};

void ReadWindowTest::headerLines_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("areaNumber");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<bool>("replies");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("status");

    const QString none = QStringLiteral("<none>");
    // 0x5 is 0x1 and 0x4 together: 0x1 alone brings PVT and 0x4 alone brings RCVD in the rows
    // below. Each of these words carries its own trailing blank, so the blank at the end belongs
    // to the expected text.
    QTest::newRow("private and received") << 0x5 << 0 << 1 << 0 << 3 << "12" << "Chat" << false << false
        << "Area # 12  Chat" << "# 1  Of  3" << "PVT RCVD ";
    // The current status is already 1 here, yet READ must not appear. That word depends on the
    // status the message had before this visit, otherwise a message would call itself read the
    // moment it is shown.
    QTest::newRow("first read") << 0 << 0 << 1 << 1 << 3 << "12" << "Chat" << false << false
        << "Area # 12  Chat" << "# 2  Of  3" << none;
    QTest::newRow("read again") << 0 << 1 << 1 << 1 << 3 << "12" << "Chat" << false << false
        << "Area # 12  Chat" << "# 2  Of  3" << "READ ";
    // Previous status 1 gives READ and current status 3 gives REPLIED, so the two words come from
    // different fields. REPLIED is the last word and has no trailing blank.
    QTest::newRow("replied") << 0x1 << 1 << 3 << 2 << 3 << "12" << "Chat" << false << false
        << "Area # 12  Chat" << "# 3  Of  3" << "PVT READ REPLIED";
    // The cut counts the title alone, not the "Area # 7  " before it: "A Very Long Area Tit" is 20
    // characters.
    QTest::newRow("title cut to 20") << 0 << 0 << 1 << 0 << 1 << "7"
        << "A Very Long Area Title Indeed" << false << false
        << "Area # 7  A Very Long Area Tit" << "# 1  Of  1" << none;
    QTest::newRow("personal list") << 0 << 0 << 1 << 0 << 2 << "7" << "Netmail" << true << false
        << "Area # 7  Netmail (P)" << "# 1  Of  2" << none;
    // The area number is a blank and an R, which explains the two blanks after the # sign. A
    // status of 0 in both fields leaves RCVD from the flags as the sole word.
    QTest::newRow("replies pseudo-area") << 0x4 << 0 << 0 << 0 << 2 << " R" << "Replies" << false << true
        << "Area #  R  Replies (R)" << "# 1  Of  2" << "RCVD ";
    QTest::newRow("index 5001") << 0 << 0 << 1 << 5001 << 6000 << "1" << "Big" << false << false
        << "Area # 1  Big" << "# 5002  Of  6000" << none;
    // With an empty list, index 0 must not turn into "# 1": the position shows zero for both
    // numbers.
    QTest::newRow("empty list") << 0 << 0 << 0 << 0 << 0 << "1" << "Quiet" << false << false
        << "Area # 1  Quiet" << "# 0  Of  0" << none;
    // Index -1 means no message is selected, and then the position item is left out altogether,
    // though the list has 4 entries. The area line is still there.
    QTest::newRow("before the list") << 0 << 0 << 0 << -1 << 4 << "1" << "Quiet" << false << false
        << "Area # 1  Quiet" << none << none;
}

void ReadWindowTest::headerLines()
{
    QFETCH(int, flags);
    QFETCH(int, previous);
    QFETCH(int, current);
    QFETCH(int, index);
    QFETCH(int, total);
    QFETCH(QString, areaNumber);
    QFETCH(QString, title);
    QFETCH(bool, personal);
    QFETCH(bool, replies);

    reading::HeaderFacts facts;
    facts.flags = std::uint16_t(flags);
    facts.previousStatus = std::uint8_t(previous);
    facts.currentStatus = std::uint8_t(current);
    facts.currentIndex = index;
    facts.listLength = std::uint32_t(total);
    facts.areaNumber = areaNumber.toStdString();
    facts.areaTitle = title.toStdString();
    facts.personalList = personal;
    facts.repliesList = replies;
    // Works on plain facts without a window, so a failure here points at the header rules and not
    // at the document or the view.
    const auto items = reading::headerItems(facts);

    QTEST(itemAt(items, 0, 0), "line1");
    QTEST(itemAt(items, 1, 50), "position");
    QTEST(itemAt(items, 2, 50), "status");
}

void ReadWindowTest::headerColumns()
{
    // Compares the whole list, so an extra item, a changed order or a moved column fails as well
    // as a wrong text. currentIndex is left at its default, which has to count as the first
    // message for "# 1  Of  5" to come out.
    reading::HeaderFacts facts;
    facts.areaNumber = "3";
    facts.areaTitle = "Chat";
    facts.date = "03-10-24  09:30";
    facts.messageNumber = 41;
    facts.from = "Alice";
    facts.to = "Bob";
    facts.subject = "Lunch";
    facts.listLength = 5;
    facts.flags = 0x1;
    const std::vector<reading::HeaderItem> expected = {
        {0, 0, 3, "Area # 3  Chat"}, {0, 36, 0, "03-10-24  09:30"}, {0, 60, 0, "Message # 41"},
        {1, 0, 3, "From"}, {1, 8, 3, ":"}, {1, 10, 3, "Alice"}, {1, 50, 0, "# 1  Of  5"},
        {2, 0, 3, "To"}, {2, 8, 3, ":"}, {2, 10, 3, "Bob"}, {2, 50, 0, "PVT "},
        {3, 0, 3, "Subj"}, {3, 8, 3, ":"}, {3, 10, 3, "Lunch"}};
    QVERIFY(reading::headerItems(facts) == expected);
}

void ReadWindowTest::headerFollowsTheDocument()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    // Longer than 20 characters, so the title must be cut on the way from a real packet too:
    // "General Chat About E" remains.
    p.areas[0].title = "General Chat About Everything";
    auto first = message("1", "Private note", "Hi\n", "Alice", "Bob");
    first.flags = forge::kMsgPrivate | forge::kMsgReceived;
    first.number = 41;
    auto second = message("1", "Second");
    second.number = 42;
    p.messages = {first, second, message("2", "Third")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // Index 1 is the second message, counted from zero. The bit is set after the window opened but
    // before the second message is shown, so the navigator has to pick it up from the file when it
    // moves there.
    QVERIFY(bluewave::setXtiBits(window->document().packetFile(".XTI"), 1,
                                 bluewave::xti_flag::kReplied));

    // Taken once and read again after each move. This works as long as items() returns the view's
    // own list by reference; with a copy the later checks would still see the first message.
    const auto& header = window->headerView()->items();
    QCOMPARE(itemAt(header, 0, 0), QStringLiteral("Area # 1  General Chat About E"));
    QCOMPARE(itemAt(header, 0, 60), QStringLiteral("Message # 41"));
    QCOMPARE(itemAt(header, 1, 10), QStringLiteral("Alice"));
    QCOMPARE(itemAt(header, 2, 10), QStringLiteral("Bob"));
    QCOMPARE(itemAt(header, 3, 10), QStringLiteral("Private note"));
    QCOMPARE(itemAt(header, 1, 50), QStringLiteral("# 1  Of  2"));
    QCOMPARE(itemAt(header, 2, 50), QStringLiteral("PVT RCVD "));

    f.navigator.nextMessage(window->document());
    // REPLIED stands without READ because this is the first visit to the second message, even
    // though its status is no longer zero.
    QCOMPARE(itemAt(header, 2, 50), QStringLiteral("REPLIED"));
    f.navigator.previousMessage(window->document());
    // Opening the window already counted as a visit to the first message, so coming back to it
    // adds READ.
    QCOMPARE(itemAt(header, 2, 50), QStringLiteral("PVT RCVD READ "));
}

void ReadWindowTest::qwkMessageShowsItsFullNumber()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.kind = forge::Kind::Qwk;
    p.id = "TESTQWK";
    auto m = message("1", "Big board");
    // Above 65535, the largest 16-bit number. If the number were cut to 16 bits anywhere on the
    // way, the header would show 70000 - 65536 = 4464.
    m.number = 70000;
    p.messages = {m};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    QCOMPARE(itemAt(window->headerView()->items(), 0, 60), QStringLiteral("Message # 70000"));
}

void ReadWindowTest::textPaneShowsDosGlyphs()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    auto m = message("1", "Boxes");
    // The bytes are from the DOS character set: 0xC9 0xCD 0xBB form the top of a double-line box.
    // 0x01 becomes a smiling face and not a control character, while the tab stays a tab. The 0x01
    // sits inside its line because lines that begin with it are hidden by default, as
    // controlLinesHiddenUntilShown checks.
    m.text = "\xC9\xCD\xBB\n\xBA\x01\xBA\n\tTab\n";
    p.messages = {m};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    QCOMPARE(window->textView()->toPlainText(),
             QStringLiteral("\u2554\u2550\u2557\n\u2551\u263A\u2551\n\tTab\n"));
}

void ReadWindowTest::boxRowsTouch_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    // Noto draws its block glyphs shorter than its line height; DejaVu's
    // fill the font's height, but a line's height is rounded up.
    QTest::newRow("Noto Sans Mono 12") << "Noto Sans Mono" << 12;
    QTest::newRow("Noto Sans Mono 17") << "Noto Sans Mono" << 17;
    QTest::newRow("DejaVu Sans Mono 13") << "DejaVu Sans Mono" << 13;
    QTest::newRow("DejaVu Sans Mono 21") << "DejaVu Sans Mono" << 21;
}

void ReadWindowTest::boxRowsTouch()
{
    QFETCH(QString, family);
    QFETCH(int, pixels);
    // Without this check Qt would silently pick another family, and the row would pass or fail for
    // a font it doesn't name.
    if (!QFontDatabase::hasFamily(family))
        QSKIP("font not installed");
    ReadFixture f;
    // Has to come before open(), since makeDocument() hands the font to the document when it
    // creates it.
    f.font = pixelFont(family, pixels);
    forge::Packet p = twoAreas();
    auto m = message("1", "Boxes", "");
    // Each row is two blanks and two full blocks, so the blocks occupy columns 2 and 3 and one
    // vertical line can cross all six rows.
    for (int row = 0; row < 6; ++row)
        m.text += "  \xDB\xDB\n";
    p.messages = {m};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    window->parentWidget()->resize(800, 600);
    // The layout and the size of the pane are final once the window is exposed; a picture taken
    // earlier could show an unfinished layout.
    QVERIFY(QTest::qWaitForWindowExposed(&f.mdi));

    CMsgTextView* text = window->textView();
    const QImage shot = text->viewport()->grab().toImage();
    const QTextBlock first = text->document()->firstBlock();
    const QTextLine line = first.layout()->lineAt(0);
    const QPointF origin = text->document()->documentLayout()->blockBoundingRect(first).topLeft();
    // The middle between the left edge of column 2 and the right edge of column 3. With columns 8
    // pixels wide and the origin at 0 that is (16 + 32) / 2 = 24. The image is read at the same
    // coordinate, so the pane must be unscrolled and one image pixel must equal one layout pixel.
    const int x = qRound(origin.x() + (line.cursorToX(2) + line.cursorToX(4)) / 2);
    // Down the middle of the blocks: dark from the first row to the last.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        // top keeps the first dark pixel and bottom moves on to the last one, so light gaps
        // between rows end up inside the range that is checked next.
        if (qGray(shot.pixel(x, y)) < 128) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    QVERIFY(top >= 0);
    int light = 0;
    for (int y = top; y <= bottom; ++y)
        light += qGray(shot.pixel(x, y)) >= 128 ? 1 : 0;
    QCOMPARE(light, 0);
    // ... and all six rows long.
    const int pitch = rowDistance(*text);
    QCOMPARE(pitch, text->rowPitch());
    // The check for gaps alone would also pass if a single row had been painted. With a pitch of
    // 15 the dark stretch must be at least 90 pixels long.
    QVERIFY2(bottom - top + 1 >= 6 * pitch,
             qPrintable(QStringLiteral("%1 px for 6 rows of %2").arg(bottom - top + 1).arg(pitch)));
}

void ReadWindowTest::wrapsAt79Columns_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    // Each font's own average width table entry, rounded, is off its advance.
    QTest::newRow("Noto Sans Mono 12") << "Noto Sans Mono" << 12;
    QTest::newRow("DejaVu Sans Mono 16") << "DejaVu Sans Mono" << 16;
    QTest::newRow("Nimbus Mono PS 12") << "Nimbus Mono PS" << 12;
}

void ReadWindowTest::wrapsAt79Columns()
{
    QFETCH(QString, family);
    QFETCH(int, pixels);
    if (!QFontDatabase::hasFamily(family))
        QSKIP("font not installed");
    ReadFixture f;
    f.font = pixelFont(family, pixels);
    forge::Packet p = twoAreas();
    // The text after the last line end is the one the packet side leaves
    // unbroken.
    p.messages = {message("1", "Wide", "\tT\n        T\n" + std::string(100, 'x'))};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // Wide enough for more than 79 columns in these fonts, so the break has to come from the
    // column limit and not from the edge of the pane.
    window->parentWidget()->resize(1200, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&f.mdi));

    const QTextDocument* text = window->textView()->document();
    // A tab stops at column 8, where eight blanks end.
    const QTextBlock tab = text->firstBlock();
    const QTextBlock blanks = tab.next();
    // Compares the position after one tab with the position after eight blanks in the same font,
    // so no pixel width has to be written down here.
    QCOMPARE(tab.layout()->lineAt(0).cursorToX(1), blanks.layout()->lineAt(0).cursorToX(8));
    const QTextBlock wide = blanks.next();
    QCOMPARE(wide.text().size(), 100);
    // The block still holds all 100 characters because the wrap is part of the display and adds no
    // line end. The first line takes 79 and leaves 21 for the next.
    QCOMPARE(wide.layout()->lineAt(0).textLength(), 79);
}

void ReadWindowTest::emptyAreaText()
{
    ReadFixture f;
    // The packet has areas but no messages. Opening it must still succeed, with a notice in the
    // text pane and a zero position in the header.
    CBWaveView* window = f.open(twoAreas());
    QVERIFY(window);
    QCOMPARE(window->textView()->toPlainText(),
             QStringLiteral("\n\n          No Messages In This Area"));
    QCOMPARE(itemAt(window->headerView()->items(), 1, 50), QStringLiteral("# 0  Of  0"));
}

// A row names the message shown before and after the key. Messages One and Two are in area 1 and
// Three is in area 2, so the end message alone tells a step by message from a step by area.
void ReadWindowTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("scrollLock");
    QTest::addColumn<QString>("startOn");
    QTest::addColumn<QString>("endOn");
    QTest::addColumn<int>("scrolled"); // lines, -1 up, 0 none, 1 down

    QTest::newRow("Right: next message") << int(Qt::Key_Right) << false << false << "One" << "Two" << 0;
    QTest::newRow("Ctrl+Right: next area") << int(Qt::Key_Right) << true << false << "One" << "Three" << 0;
    QTest::newRow("Left: previous message") << int(Qt::Key_Left) << false << false << "Two" << "One" << 0;
    QTest::newRow("Ctrl+Left: previous area") << int(Qt::Key_Left) << true << false << "Three" << "One" << 0;
    QTest::newRow("Down: one line down") << int(Qt::Key_Down) << false << false << "One" << "One" << 1;
    QTest::newRow("Up: one line up") << int(Qt::Key_Up) << false << false << "One" << "One" << -1;
    QTest::newRow("Right with Scroll Lock") << int(Qt::Key_Right) << false << true << "One" << "One" << 0;
    QTest::newRow("Ctrl+Left with Scroll Lock") << int(Qt::Key_Left) << true << true << "Three" << "Three" << 0;
}

void ReadWindowTest::keys()
{
    QFETCH(int, key);
    QFETCH(bool, ctrl);
    QFETCH(bool, scrollLock);
    QFETCH(QString, startOn);
    QFETCH(int, scrolled);

    ReadFixture f;
    forge::Packet p = twoAreas();
    // 200 lines make the text far longer than the pane, so the Up and Down rows have room to
    // scroll in both directions.
    const std::string body = longText(200).toStdString();
    p.messages = {message("1", "One", body), message("1", "Two", body), message("2", "Three", body)};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    auto& doc = window->document();
    // The starting message is reached through the navigator, so a broken key can't spoil the setup
    // of its own test.
    if (startOn == QLatin1String("Two"))
        f.navigator.nextMessage(doc);
    if (startOn == QLatin1String("Three"))
        f.navigator.nextArea(doc);
    QCOMPARE(subjectOf(*window), startOn);

    CMsgTextView* text = window->textView();
    QScrollBar* bar = text->verticalScrollBar();
    QVERIFY(bar->maximum() > 10);
    // Set after the move to the starting message, since showing another message replaces the text.
    // From the top, Up would have nowhere to go and its row would prove nothing.
    bar->setValue(50);
    const int before = bar->value();
    f.scrollLock = scrollLock;
    QTest::keyClick(text, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);

    QTEST(subjectOf(*window), "endOn");
    if (QTest::currentTestFailed())
        return;
    // With Scroll Lock on, the key is left to the text pane, whose caret goes from 0 to 1. The
    // scroll distance is checked where the message stayed the same without Scroll Lock, which are
    // the Up and Down rows: one row pitch, negative for Up.
    if (QTest::currentDataTag() == QByteArray("Right with Scroll Lock"))
        QCOMPARE(text->textCursor().position(), 1); // the caret moved instead
    else if (!scrollLock && subjectOf(*window) == startOn)
        QCOMPARE(bar->value() - before, scrolled * rowDistance(*text));
    // None of these moves may ask the user anything, even where the area changes.
    QVERIFY(f.prompter.shown.isEmpty());
}

void ReadWindowTest::pageCommandsScrollTheText()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One", longText(200).toStdString())};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    QScrollBar* bar = window->textView()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    // Through the navigator and its window host, as a tool button does.
    QVERIFY(f.navigator.execute(window->document(), command::kPageDown));
    // One page down from the top equals the bar's page step exactly. The way back goes through the
    // window's own onCommand(), so both routes to the page commands are covered.
    QCOMPARE(bar->value(), bar->pageStep());
    QVERIFY(window->onCommand(command::kPageUp));
    QCOMPARE(bar->value(), 0);
}

void ReadWindowTest::fontChangeResizesHeaderPane()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    window->parentWidget()->resize(800, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&f.mdi));
    const int before = window->splitter()->sizes().value(0);
    // Ties the splitter to the height the header view asks for before the change, so the later
    // comparison starts from a known state.
    QCOMPARE(before, window->headerView()->paneHeight());

    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPixelSize(31);
    QFont told;
    // Set after the window was created, so the window must look at the shared ReadServices when
    // the font changes and not at a copy made on opening.
    f.services.readFontChanged = [&](const QFont& font) { told = font; };
    window->applyReadFont(chosen);

    const QFontMetrics metrics(window->headerView()->font());
    QCOMPARE(metrics.height(), QFontMetrics(chosen).height());
    // Four and a half lines: the four header lines and half a line of margin. The division is done
    // in whole numbers, so a line spacing of 37 gives 333 / 2 = 166.
    QCOMPARE(window->splitter()->sizes().value(0), metrics.lineSpacing() * 9 / 2);
    QVERIFY(window->splitter()->sizes().value(0) > before);
    QCOMPARE(window->headerView()->minimumHeight(), metrics.lineSpacing());
    QCOMPARE(window->textView()->font().pixelSize(), 31);
    // 79 columns of the new font.
    QCOMPARE(window->textView()->lineWrapColumnOrWidth(), window->textView()->wrapWidth());
    // A lower bound, because the wrap width may be rounded up to make sure that 79 columns fit.
    QVERIFY(window->textView()->wrapWidth() >= 79 * averageCharWidth(chosen));
    QCOMPARE(told.pixelSize(), 31);
    const auto stored = settings::readFont(f.settings(), settings::section::ReadFont);
    QVERIFY(stored);
    // The pixel height goes into the settings as a negative number. The document must hold the
    // same record, or windows opened from it would differ from what was saved.
    QCOMPARE(stored->height, -31);
    QCOMPARE(QString::fromStdString(stored->faceName), chosen.family());
    QVERIFY(window->document().displayFont() == stored);
}

void ReadWindowTest::savePosition_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void ReadWindowTest::savePosition()
{
    QFETCH(bool, maximised);
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    // Left and top are stored as they are, right and bottom as left plus width and top plus
    // height: 12 + 400 = 412 and 34 + 300 = 334.
    sub->setGeometry(12, 34, 400, 300);
    if (maximised)
        sub->showMaximized();
    QVERIFY(query(*window, 50043).enabled());
    window->onCommand(50043);

    const auto& keys = settings::key::ReadWindow;
    QCOMPARE(f.settings().get(keys.zoomed()), maximised ? 1 : 0);
    if (maximised) {
        // A maximised window saves its state but no rectangle. Its size is that of the MDI area
        // and would be of no use as a normal position.
        QVERIFY(!f.settings().hasKey(keys.section, "Left"));
    } else {
        QCOMPARE(f.settings().get(keys.left(-1)), 12);
        QCOMPARE(f.settings().get(keys.top(-1)), 34);
        QCOMPARE(f.settings().get(keys.right(-1)), 412);
        QCOMPARE(f.settings().get(keys.bottom(-1)), 334);
    }

    // The next window comes back where this one was saved.
    CBWaveView* next = f.addWindow(f.makeDocument());
    auto* nextSub = qobject_cast<QMdiSubWindow*>(next->parentWidget());
    QCOMPARE(nextSub->isMaximized(), maximised);
    if (!maximised)
        QCOMPARE(nextSub->geometry(), QRect(12, 34, 400, 300));
}

void ReadWindowTest::savePositionOfAnIconKeepsTheSavedOne()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One")};
    const auto& keys = settings::key::ReadWindow;
    // Stored before open(), so the window starts at a known saved position that the test can
    // compare against afterwards.
    f.settings().set(keys.zoomed(), 0);
    f.settings().set(keys.left(0), 12);
    f.settings().set(keys.top(0), 34);
    f.settings().set(keys.right(0), 412);
    f.settings().set(keys.bottom(0), 334);
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(&f.mdi));
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->showMinimized();

    // The icon's strip would open every later window as one.
    QVERIFY(!query(*window, 50043).enabled());
    // Sent although it is disabled, because a command can arrive without its state being asked
    // first. The handler itself has to leave the saved values alone.
    window->onCommand(50043);
    QCOMPARE(f.settings().get(keys.left(-1)), 12);
    QCOMPARE(f.settings().get(keys.top(-1)), 34);
    QCOMPARE(f.settings().get(keys.right(-1)), 412);
    QCOMPARE(f.settings().get(keys.bottom(-1)), 334);
    QCOMPARE(f.settings().get(keys.zoomed()), 0);
}

void ReadWindowTest::commandStates()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One"), message("1", "Two")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);

    // Commands whose dialogs the application installs stay disabled without them;
    // Rebuild Indices is for QWK packets.
    for (int id : {command::kRequestFiles, command::kOfflineConfig, command::kRebuildIndices})
        QVERIFY2(!query(*window, id).enabled(), qPrintable(QString::number(id)));
    // Assigning a handler is enough to enable its command, with no new window and no reopening.
    // The handlers do nothing because the test asks for states and never runs these commands.
    f.services.requestFiles = [](bluewave::CTarveloDoc&, QWidget*) {};
    f.services.offlineConfig = [](bluewave::CTarveloDoc&, QWidget*) {};
    QVERIFY(query(*window, command::kRequestFiles).enabled());
    QVERIFY(query(*window, command::kOfflineConfig).enabled());
    // Get Tagline needs its dialog, which the application installs.
    QVERIFY(!query(*window, 50034).enabled());
    f.services.getTagline = [](bluewave::CTarveloDoc&) {};
    QVERIFY(query(*window, 50034).enabled());
    // The menu text is set by the state query as well, with the key after the tab. value_or()
    // turns a text that was not set into an empty string, so that case fails the comparison.
    QCOMPARE(query(*window, command::kMessageEnter).text().value_or(QString()),
             QStringLiteral("&Enter\tCtrl+E"));
    for (int id : {command::kNextMessage, command::kPreviousMessage, command::kNextArea,
                   command::kPreviousArea, command::kPageDown, command::kPageUp,
                   command::kNewWindow, command::kMessageReply, command::kMessageEnter, 57602, 57607,
                   50006, 50043, command::kFind, command::kMessagesList, command::kAreasList,
                   50000})
        QVERIFY2(query(*window, id).enabled(), qPrintable(QString::number(id)));
    QVERIFY(!query(*window, command::kSaveReplies).enabled());
    QVERIFY(!query(*window, command::kMoveToReplies).enabled());

    QVERIFY(!query(*window, kViewAnsi).enabled());
    // No program of this name has to exist. The state depends on the setting being filled in, and
    // a viewer that can't be started is reported when the command runs.
    f.settings().set(settings::key::AnsiViewer, "glyphos");
    QVERIFY(query(*window, kViewAnsi).enabled());

    // Forward opens a Write Window, which the application installs.
    QVERIFY(!query(*window, kForward).enabled());
    f.services.forwardMessage = [](bluewave::CTarveloDoc&, const reading::ForwardedMessage&) {};
    QVERIFY(query(*window, kForward).enabled());
    // The two switches are always on offer and start out unchecked in a fresh profile.
    for (int id : {CMsgTextView::kShowControlLines, CMsgTextView::kRot13})
        QVERIFY2(query(*window, id).enabled() && !query(*window, id).checked(),
                 qPrintable(QString::number(id)));

    // This command follows the selection in the text pane, so it is off until something is
    // selected.
    QVERIFY(!query(*window, 57634).enabled());
    window->textView()->selectAll();
    QVERIFY(query(*window, 57634).enabled());
}

void ReadWindowTest::closeAsksThePacket()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // Becomes null by itself when the sub-window is deleted; a plain pointer would be left
    // dangling after the second close.
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    // The fixture sets 0, and this test needs the question to appear. It is changed after open(),
    // so the document must read the setting when it closes.
    f.settings().set(settings::key::SaveLast, 2);

    f.prompter.answers = {platform::Answer::Cancel};
    window->onCommand(57602);
    // The list must hold exactly this one box, so a question asked twice fails too.
    QCOMPARE(f.prompter.shown, QStringList{QStringLiteral("Save Last Read Pointers ?")});
    QVERIFY(sub && sub->isVisible());

    f.prompter.answers = {platform::Answer::No};
    window->onCommand(57602);
    // The sub-window is deleted later from the event loop, so the check has to keep the loop
    // running until the pointer is null.
    QTRY_VERIFY(!sub);
}

void ReadWindowTest::windowOpenedBesideAMaximisedOne()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One")};
    const auto& keys = settings::key::ReadWindow;
    // A normal, saved rectangle of 264 x 220 pixels. The second window would be placed there if
    // nothing beside it were maximised, which makes the wrong result easy to tell from the right
    // one.
    f.settings().set(keys.zoomed(), 0);
    f.settings().set(keys.left(0), 10);
    f.settings().set(keys.top(0), 21);
    f.settings().set(keys.right(0), 274);
    f.settings().set(keys.bottom(0), 241);
    CBWaveView* first = f.open(p);
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowExposed(&f.mdi));
    auto* firstSub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    firstSub->showMaximized();
    f.mdi.setActiveSubWindow(firstSub);

    CBWaveView* second = f.addWindow(f.makeDocument());
    auto* secondSub = qobject_cast<QMdiSubWindow*>(second->parentWidget());
    f.mdi.setActiveSubWindow(secondSub);
    // Maximised as a whole, not maximised in name at the saved rectangle.
    QVERIFY(secondSub->isMaximized());
    // isMaximized() alone isn't enough: a window can carry that state and still have the saved
    // rectangle. It has to fill the viewport as well.
    QCOMPARE(secondSub->geometry(), f.mdi.viewport()->rect());
}

void ReadWindowTest::cascadeKeepsWindowsLarge()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "One")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // Runs the whole path for a second window: from the command to the host, and from there to the
    // callback that the fixture installed.
    QVERIFY(window->onCommand(command::kNewWindow));
    QVERIFY(QTest::qWaitForWindowExposed(&f.mdi));

    f.mdi.cascadeSubWindows();
    // A cascaded window must keep at least three quarters of the viewport in each direction. For a
    // viewport of 880 x 680 that is 660 x 510.
    const QSize most = f.mdi.viewport()->size() * 3 / 4;
    const QList<QMdiSubWindow*> windows = f.mdi.subWindowList();
    QCOMPARE(windows.size(), 2);
    for (const QMdiSubWindow* sub : windows) {
        QVERIFY2(sub->width() >= most.width() && sub->height() >= most.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(sub->width()).arg(sub->height())));
        // Being large must not push a window out of sight, and the different positions checked
        // below make sure that one doesn't cover the other exactly.
        QVERIFY(sub->geometry().intersects(f.mdi.viewport()->rect()));
    }
    QVERIFY(windows[0]->pos() != windows[1]->pos());
}

void ReadWindowTest::newWindowAndSort()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "Beta"), message("1", "Alpha")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);

    QVERIFY(query(*window, command::kSortNumber).checked());
    // The sort commands behave like a group: choosing one sets its mark and clears the previous
    // one.
    QVERIFY(window->onCommand(command::kSortSubject));
    QVERIFY(query(*window, command::kSortSubject).checked());
    QVERIFY(!query(*window, command::kSortNumber).checked());

    QVERIFY(window->onCommand(command::kNewWindow));
    QCOMPARE(f.mdi.subWindowList().size(), 2);
    // subWindowList() is in order of creation by default, so index 1 is the new window.
    auto* second = qobject_cast<CBWaveView*>(f.mdi.subWindowList().at(1)->widget());
    QVERIFY(second);
    // Both windows read the same unpacked packet. The second must also show a text at once,
    // without the user having to move to a message.
    QCOMPARE(second->document().packetDirectory(), window->document().packetDirectory());
    QVERIFY(!second->textView()->toPlainText().isEmpty());
}

void ReadWindowTest::printsThreePagesToPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    ReadFixture f;
    QFont programFont(QStringLiteral("DejaVu Sans Mono"));
    programFont.setPixelSize(16);
    // The window asks for the printer font through this callback when it prints, so it must be the
    // same font from which the test works out the lines per page below.
    f.services.printerFont = [&] { return programFont; };

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = QString::fromStdString(f.path("message.pdf").string());
    printer.setOutputFileName(pdf);
    // The page capacity is calculated with the printer's own metrics, so the expected page breaks
    // fit the resolution at hand and no number of lines is fixed in the test.
    const auto font = printerFontFor(programFont, printer, 96, 96);
    QVERIFY(font);
    const int perPage = linesPerPage(printer.height(), QFontMetrics(*font, &printer).lineSpacing());
    // Keeps the counts below well above zero. With 60 lines to a page the message gets 55 + 56 +
    // 10 = 121 lines.
    QVERIFY(perPage > 10);
    // Page 1 holds perPage - 5 lines after the header, the others perPage - 4.
    const int lines = (perPage - 5) + (perPage - 4) + 10;

    forge::Packet p = twoAreas();
    p.messages = {message("1", "Long one", longText(lines).toStdString())};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    QVERIFY(window->textView()->printTo(printer));

    QProcess run;
    // The "-" sends the extracted text to standard output, so no second file is needed.
    run.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(run.waitForFinished(30000));
    // pdftotext puts a form feed after each page, including the last, and skipping empty parts
    // drops the piece behind it.
    const QStringList pages = QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\f'),
                                                                                   Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    // pdftotext joins runs of blanks
    QVERIFY(pages[0].contains(QStringLiteral("Area # 1 General Chat")));
    QVERIFY(pages[0].contains(QStringLiteral("Long one")));
    QVERIFY(!pages[1].contains(QStringLiteral("Area #")));

    // Runs on across the pages and is not reset, so a line lost or printed twice at a page break
    // shows up as a wrong number.
    int next = 1;
    QList<int> perPageSeen;
    for (const QString& page : pages) {
        int count = 0;
        for (const QString& line : page.split(QLatin1Char('\n'))) {
            // Leaves out the header and whatever else is printed around the message, so the counts
            // are for message lines alone.
            if (!line.startsWith(QStringLiteral("Line ")))
                continue;
            QCOMPARE(line.trimmed(), QStringLiteral("Line %1").arg(next, 3, 10, QLatin1Char('0')));
            ++next;
            ++count;
        }
        perPageSeen.append(count);
    }
    QCOMPARE(next - 1, lines);
    // The first page has one line fewer than the second, and the last holds the 10 that remain.
    QCOMPARE(perPageSeen, (QList<int>{perPage - 5, perPage - 4, 10}));
}

void ReadWindowTest::systemPrinterFontMeansThePrintersOwn()
{
    QPrinter printer(QPrinter::HighResolution);
    QVERIFY(!printerFontFor(QFont(QStringLiteral("System")), printer, 96, 96));
    QFont screen(QStringLiteral("DejaVu Sans Mono"));
    screen.setPixelSize(16);
    const auto scaled = printerFontFor(screen, printer, 96, 96);
    QVERIFY(scaled);
    // The pixel size grows with the resolution, so the print has the size it had on a 96 dpi
    // screen: at 1200 dpi, 16 pixels become 16 * 1200 / 96 = 200.
    QCOMPARE(scaled->pixelSize(), 16 * printer.logicalDpiY() / 96);
}

void ReadWindowTest::ansiViewHandsOverTheMessage()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "Art", "\x1B[1;31mRed\x1B[0m \xDB\xDB\n")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    const fs::path record = f.path("argument.txt");
    const fs::path viewer = f.path("viewer.sh");
    {
        // The inner block closes the script before it is started. Linux refuses to run a file that
        // is still open for writing.
        QFile script(QString::fromStdString(viewer.string()));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script notes how many arguments it got and the first of them. It writes to a .part
        // file and renames it at the end, so the record never exists half written when the test
        // finds it.
        script.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + QByteArray::fromStdString(record.string())
                     + ".part'\nmv '" + QByteArray::fromStdString(record.string()) + ".part' '"
                     + QByteArray::fromStdString(record.string()) + "'\n");
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    f.settings().set(settings::key::AnsiViewer, viewer.string());
    QVERIFY(query(*window, kViewAnsi).enabled());
    QVERIFY(window->onCommand(kViewAnsi));

    const fs::path handover = f.packetDir() / "View.Ans";
    // The viewer runs as a process of its own, so its record appears some time after the command
    // has returned.
    QTRY_VERIFY(fs::exists(record));
    // A count of 1 shows that the path arrived as a single argument and was not split.
    QCOMPARE(readAll(record), QByteArray("1|") + QByteArray::fromStdString(handover.string()));
    // The file holds the message's own bytes with one more line end, not the text as converted for
    // the pane. The colour codes have to reach the viewer unchanged, which the next check looks
    // at.
    QCOMPARE(readAll(handover), QByteArray::fromStdString(window->document().messageText() + "\r\n"));
    QVERIFY(readAll(handover).startsWith("\x1B[1;31mRed"));
    QVERIFY(f.prompter.shown.isEmpty());
}

void ReadWindowTest::ansiViewNeverWritesThroughALink()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "Art")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    const fs::path victim = f.path("victim.txt");
    {
        QFile file(QString::fromStdString(victim.string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // Takes the name of the hand-over file before the command runs. Opening that name for writing
    // would follow the link and empty victim.txt.
    fs::create_symlink(victim, f.packetDir() / "View.Ans");
    // A standard command that ends at once, so the test covers the writing of the file and needs
    // no viewer.
    f.settings().set(settings::key::AnsiViewer, "true");
    window->onCommand(kViewAnsi);

    QCOMPARE(readAll(victim), QByteArray("keep me"));
    // symlink_status() looks at the entry itself and not at its target. The link must have been
    // replaced by a real file, not just left alone.
    QVERIFY(fs::is_regular_file(fs::symlink_status(f.packetDir() / "View.Ans")));
}

void ReadWindowTest::ansiViewReportsAStartFailure()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "Art")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // The setting is filled in, so the command goes ahead and fails at the start of the program.
    // The box must be there as soon as onCommand() returns.
    f.settings().set(settings::key::AnsiViewer, f.path("no-such-viewer").string());
    window->onCommand(kViewAnsi);
    QCOMPARE(f.prompter.shown.size(), 1);
    // Just the beginning is compared, since what follows depends on the error.
    QVERIFY(f.prompter.shown.first().startsWith(QStringLiteral("WinExec Error: ")));
}

void ReadWindowTest::packingWaitsForTheRunningArchiver()
{
    ReadFixture f;
    CBWaveView* window = f.open(twoAreas());
    QVERIFY(window);
    // Stands for an archiver at work for as long as it lives. It is declared after the fixture, so
    // it ends before the fixture deletes its windows.
    const packets::ArchiverSession running;
    f.prompter.shown.clear();
    window->onCommand(command::kSaveReplies);
    // Closing is refused while the archiver runs. Saving and closing bring the message once each,
    // hence the two entries expected below.
    QVERIFY(!window->queryClose());
    // Not "Error Saving Replies": nothing was tried.
    QCOMPARE(f.prompter.shown, QStringList(2, QStringLiteral("Please wait until the archiver has finished.")));
}


void ReadWindowTest::controlLinesHiddenUntilShown()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "Echo", "\x01MSGID: 1:2/3 4\nHello\nSEEN-BY: 1/2\nPATH: 1/2\n"),
                  message("1", "Next", "\x01PID: X\nAgain\n")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // Opened on the first window's document without going through the command, so two views of one
    // packet exist before the switch is used.
    CBWaveView* second = f.addWindow([&] {
        auto doc = f.makeDocument();
        doc->openSecondWindow(window->document());
        return doc;
    }());
    const QString hidden = QStringLiteral("Hello\n");
    const QString shown = QStringLiteral("\u263AMSGID: 1:2/3 4\nHello\nSEEN-BY: 1/2\nPATH: 1/2\n");
    QCOMPARE(window->textView()->toPlainText(), hidden);
    // The text ends with a line end, so the list of lines has an empty last entry. The hidden
    // lines leave no blank rows behind.
    QCOMPARE(window->textView()->displayLines(), (std::vector<std::string>{"Hello", ""}));

    QVERIFY(window->textView()->onCommand(CMsgTextView::kShowControlLines));
    QCOMPARE(window->textView()->toPlainText(), shown);
    QVERIFY(query(*window, CMsgTextView::kShowControlLines).checked());
    // The default of -1 differs from both stored values, so a setting that was never written can't
    // pass for on or off.
    QCOMPARE(f.settings().readInt("Screen", "ControlLines", -1), 1);
    // Every Read Window follows, and so does the next message.
    QVERIFY(second->textView()->toPlainText().startsWith(QStringLiteral("\u263A")));
    QVERIFY(query(*second, CMsgTextView::kShowControlLines).checked());
    f.navigator.nextMessage(window->document());
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("\u263APID: X\nAgain\n"));

    // The same command switches back, and the message shown must be laid out again without another
    // move.
    QVERIFY(window->textView()->onCommand(CMsgTextView::kShowControlLines));
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("Again\n"));
    QCOMPARE(f.settings().readInt("Screen", "ControlLines", -1), 0);
}

void ReadWindowTest::rot13ForTheMessageShownOnly()
{
    ReadFixture f;
    forge::Packet p = twoAreas();
    p.messages = {message("1", "Spoiler", "Gur ohgyre qvq vg! 42\n"), message("1", "Plain", "Plain\n")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    CMsgTextView* text = window->textView();
    const QString original = text->toPlainText();
    QCOMPARE(original, QStringLiteral("Gur ohgyre qvq vg! 42\n"));

    // Letters move 13 places, so "Gur" becomes "The"; digits and punctuation stay as they are,
    // which the 42 and the exclamation mark check.
    QVERIFY(window->textView()->onCommand(CMsgTextView::kRot13));
    QCOMPARE(text->toPlainText(), QStringLiteral("The butler did it! 42\n"));
    QVERIFY(query(*window, CMsgTextView::kRot13).checked());
    // 13 + 13 is the whole alphabet of 26, so the second use must give back the original exactly
    // and clear the mark.
    QVERIFY(window->textView()->onCommand(CMsgTextView::kRot13));
    QCOMPARE(text->toPlainText(), original);

    // Switched on once more so that the move happens while it is active. The next message must
    // appear as written and with the mark cleared, unlike the control lines switch, which stays
    // on.
    QVERIFY(window->textView()->onCommand(CMsgTextView::kRot13));
    f.navigator.nextMessage(window->document());
    QCOMPARE(text->toPlainText(), QStringLiteral("Plain\n"));
    QVERIFY(!query(*window, CMsgTextView::kRot13).checked());
}

// Supplies main() with an application object, which the widgets need. The class is declared in a
// source file, so its generated moc code has to be included at the end, after the declaration.
QTEST_MAIN(ReadWindowTest)
#include "read_window_test.moc"
