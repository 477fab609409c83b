// The reading dialogs on forged packets: the Messages list with its OK,
// Read Marked and Export, Message Export, Find with its Search Results
// window, and the message handed to the ANSI viewer.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

#include "bluewave/packet_files.h"
#include "read/find_dialog.h"
#include "read/forward_dialog.h"
#include "read/header_lines.h"
#include "read/messages_dialog.h"
#include "read_fixture.h"
#include "reading/commands.h"
#include "reading/find.h"
#include "reading/list_index.h"
#include "reading/message_list.h"

using namespace tarvelo;
using namespace tarvelo::gui;
using namespace tarvelo::gui::test;
namespace command = reading::command;

namespace {

constexpr int kMessageExport = 50000;
constexpr int kViewAnsi = 50035;
constexpr int kForward = 50062;
// Size of one message record. Message n of an area starts at n * kRecord, the offset shown in the
// list and stored in list files.
constexpr std::uint32_t kRecord = bluewave::FtiRecord::kSize;

// A file that can't be opened gives "<missing>", so a failed comparison tells it apart from an
// empty file.
QByteArray readAll(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString qpath(const fs::path& file)
{
    return QString::fromStdString(file.string());
}

// Acts on the first modal dialog of type D that opens (inside the exec of
// the command that opens it).
template <class D>
void onDialog(std::function<void(D&)> act)
{
    // Has to be called before the command, which doesn't return until its dialog closes. The timer
    // then ticks inside the dialog's event loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped first, because some acts wait for the window to be exposed; that processes
            // events and would let the timer run the act twice.
            timer->stop();
            timer->deleteLater();
            act(*dialog);
            // A dialog the act should have closed fails the test instead of hanging it.
            QTimer::singleShot(5000, dialog, [dialog] {
                // The dialog is the context of this shot, so one destroyed in time cancels it and
                // the pointer isn't used after its death.
                if (dialog->isVisible()) {
                    QTest::qFail("the dialog stayed open", __FILE__, __LINE__);
                    // Ends the dialog's loop so that the waiting command returns and the remaining
                    // tests can run.
                    dialog->reject();
                }
            });
        }
    });
    timer->start();
}

QModelIndex rowOf(const QListView& list, int row)
{
    return list.model()->index(row, 0);
}

// The whole row as one string, its columns separated by tabs: mark, number, from, to, subject,
// offset.
QString lineOf(const QListView& list, int row)
{
    return rowOf(list, row).data().toString();
}

// Sorted because the selection model reports rows in the order of its ranges, not in list order.
QList<int> selectedRows(const QListView& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Adds the rows one by one without moving the current index, so tests can pass them out of order.
void selectRows(QListView& list, std::initializer_list<int> rows)
{
    list.clearSelection();
    for (int row : rows)
        list.selectionModel()->select(rowOf(list, row), QItemSelectionModel::Select);
}

// Id 1 is the OK button.
void click(TemplateDialog& dialog, int id)
{
    dialog.control<QPushButton>(id)->click();
}

// Area 1 "General Chat": Alpha (number 1, read), Bravo (40000, replied,
// private and received, a long from), Charlie (40001), then fillers up to
// 60 messages; area 2 holds one message to the user.
forge::Packet listPacket()
{
    forge::Packet p = twoAreas();
    // The from name has 27 characters, more than the list shows beside a five-digit number, so
    // this row tests the cut.
    forge::Message bravo = message("1", "Bravo", "Second, line one\nline two\n",
                                   "Bartholomew Longname-Smythe", "Everybody");
    bravo.number = 40000;
    bravo.flags = forge::kMsgPrivate | forge::kMsgReceived;
    forge::Message charlie = message("1", "Charlie", "Third\n", "Carol");
    charlie.number = 40001;
    forge::Message alpha = message("1", "Alpha");
    alpha.number = 1;
    p.messages = {alpha, bravo, charlie};
    // i runs from 3 to 59, which makes 57 fillers and 60 messages with the three above. Filler i
    // sits at row i and has number 40000 + i.
    for (int i = 3; i < 60; ++i) {
        p.messages.push_back(message("1", "Filler " + std::to_string(i)));
        p.messages.back().number = 40000 + std::uint32_t(i);
    }
    // Gives the packet one message addressed to the user, which is why opening it starts in the
    // Personal list.
    p.messages.push_back(message("2", "For you", "Hi\n", "Bob", "John Doe"));
    return p;
}

// Opens listPacket in area 1 with the marks of Alpha and Bravo set.
CBWaveView* openInArea1(ReadFixture& f)
{
    // A failed open gives nullptr, which the callers check before they use the window.
    CBWaveView* window = f.open(listPacket());
    if (!window)
        return nullptr;
    auto& doc = window->document();
    // Mail to the user: the window starts in the Personal list.
    f.navigator.enterArea(doc, bluewave::readMixFor(doc.packetFile(".MIX"), "1").value());
    const fs::path xti = doc.packetFile(".XTI");
    // Shown in the list as "*" for Alpha, "~" for Bravo and a blank for Charlie. Charlie's 0 is
    // written out so that its mark doesn't depend on what opening the packet did.
    bluewave::writeXtiStatus(xti, 0, bluewave::xti_flag::kRead);
    bluewave::writeXtiStatus(xti, 1, bluewave::xti_flag::kReplied);
    bluewave::writeXtiStatus(xti, 2, 0);
    return window;
}

} // namespace

class ReadDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void messagesDialogListsTheArea();
    // A slot named with _data fills the table for the slot of the same name, which Qt Test then
    // runs once per row.
    void messagesDialogCaption_data();
    void messagesDialogCaption();
    void okShowsTheChosenMessage_data();
    void okShowsTheChosenMessage();
    void readMarkedOpensAMarkedWindow();
    void keysSelectRowsNeverShown_data();
    void keysSelectRowsNeverShown();
    void typingFindsWhatTheBaseSearchFinds();
    void exportOfThreeMessagesMatchesTheFixture();
    void messageExportAppendsTheShownMessage();
    void unwritableExportFileIsNamed_data();
    void unwritableExportFileIsNamed();
    void findOpensSearchResults();
    void findWithoutMatches();
    void findInAllAreasFillsOneResultsWindow();
    void forwardAsksForTheArea();
    void ansiViewKeepsEscapeCodes_data();
    void ansiViewKeepsEscapeCodes();
};

void ReadDialogsTest::messagesDialogListsTheArea()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    auto& doc = window->document();
    // Done before the dialog is built, because the dialog takes its starting row from the
    // document.
    doc.showMessage(40);

    // Built directly and shown without exec, so the test goes on in line and needs no onDialog.
    CMessagesDialog dialog(doc, f.services, window);
    dialog.show();
    // The position and width checks below need a list that has been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView* list = dialog.list();
    QCOMPARE(list->model()->rowCount(), 60);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Messages in General Chat"));
    // Alpha is the first record, so its offset is 0, and its one-digit number leaves the from name
    // whole.
    QCOMPARE(lineOf(*list, 0), QStringLiteral("*\t1\tAlice\tAll\tAlpha\t0"));
    // Five digits leave 19 characters of from.
    QCOMPARE(lineOf(*list, 1), QStringLiteral("~\t40000\tBartholomew Longnam\tEverybody\tBravo\t%1").arg(kRecord));
    // Third record, so two record sizes in.
    QCOMPARE(lineOf(*list, 2), QStringLiteral(" \t40001\tCarol\tAll\tCharlie\t%1").arg(2 * kRecord));
    // Rows made as they are asked for are the engine's lines, shown or not.
    const std::vector<std::string> lines = reading::messageListLines(doc);
    // Compares the rows with lines built by the engine all at once, including those below the
    // visible part.
    QCOMPARE(list->model()->rowCount(), int(lines.size()));
    for (int row = 0; row < int(lines.size()); ++row)
        QCOMPARE(lineOf(*list, row), QString::fromStdString(lines[std::size_t(row)]));

    // The current message selected, the one above it at the top.
    QCOMPARE(list->currentIndex().row(), 40);
    QCOMPARE(selectedRows(*list), QList<int>{40});
    // A point just inside the top left corner falls on the first visible row, 39 when 40 is
    // current.
    QCOMPARE(list->indexAt(QPoint(2, 2)).row(), 39);
    // Needed for the Shift and Ctrl selections that Read Marked and Export work on.
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The offset column lies beyond the visible width.
    QVERIFY(dialog.toPixels(QRect(700, 0, 0, 0)).x() > list->viewport()->width());
}

void ReadDialogsTest::messagesDialogCaption_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("caption");
    QTest::newRow("area") << "area" << "Messages in General Chat";
    QTest::newRow("personal") << "personal" << "Messages in Personals";
}

void ReadDialogsTest::messagesDialogCaption()
{
    QFETCH(QString, list);
    ReadFixture f;
    CBWaveView* window = f.open(listPacket());
    QVERIFY(window);
    bluewave::CTarveloDoc* doc = &window->document();
    // The starting point for both rows: the personal row stays here, and the area row moves to
    // area 1 first.
    QVERIFY(doc->position().personalList);
    if (list != QLatin1String("personal"))
        f.navigator.enterArea(*doc, bluewave::readMixFor(doc->packetFile(".MIX"), "1").value());
    CMessagesDialog dialog(*doc, f.services);
    // Compares with the "caption" column of the current row.
    QTEST(dialog.windowTitle(), "caption");
}

void ReadDialogsTest::okShowsTheChosenMessage_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("OK button") << false;
    QTest::newRow("double click") << true;
}

void ReadDialogsTest::okShowsTheChosenMessage()
{
    QFETCH(bool, doubleClick);
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    // Set inside the callback, so a command that opens no dialog fails the test.
    bool acted = false;
    onDialog<CMessagesDialog>([&](CMessagesDialog& dialog) {
        acted = true;
        QListView* list = dialog.list();
        // Moves both the current row and the selection to Charlie.
        list->selectionModel()->setCurrentIndex(rowOf(*list, 2), QItemSelectionModel::ClearAndSelect);
        if (doubleClick) {
            // Without a shown and laid out list, visualRect would give no useful place to click.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            list->scrollTo(rowOf(*list, 2));
            const QPoint at = list->visualRect(rowOf(*list, 2)).center();
            // An item view takes a double click only on the item it saw pressed.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            click(dialog, 1);
        }
    });
    QVERIFY(window->onCommand(command::kMessagesList));
    QVERIFY(acted);
    const auto& pos = window->document().position();
    // Row, subject and offset must all point to Charlie, the third record, whichever way the
    // dialog was accepted.
    QCOMPARE(pos.currentIndex, 2);
    QCOMPARE(pos.header.subject(), std::string("Charlie"));
    QCOMPARE(pos.recordOffset, std::int64_t{2 * kRecord});
}

void ReadDialogsTest::readMarkedOpensAMarkedWindow()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    onDialog<CMessagesDialog>([&](CMessagesDialog& dialog) {
        // With nothing selected the button does nothing.
        dialog.list()->clearSelection();
        click(dialog, CMessagesDialog::kReadMarkedButton);
        QVERIFY(dialog.isVisible());
        // Given as 5 before 1 to show that the order of selecting doesn't reach the list file.
        selectRows(*dialog.list(), {5, 1});
        click(dialog, CMessagesDialog::kReadMarkedButton);
    });
    QVERIFY(window->onCommand(command::kMessagesList));

    QCOMPARE(f.mdi.subWindowList().size(), 2);
    // Sub windows come in the order of creation, so index 1 is the new one.
    auto* marked = qobject_cast<CBWaveView*>(f.mdi.subWindowList().at(1)->widget());
    QVERIFY(marked);
    const auto& doc = marked->document();
    QVERIFY(QString::fromStdString(doc.title()).endsWith(QStringLiteral("  (Marked)")));
    QCOMPARE(int(doc.position().area.total()), 2);
    // Ascending although row 5 was selected first. The window opens on the lower of the two, Bravo
    // at row 1.
    const std::vector<std::uint32_t> expected = {kRecord, 5 * kRecord};
    QCOMPARE(readAll(doc.listIndexFile()), QByteArray::fromStdString(reading::encodeOffsets(expected)));
    QCOMPARE(doc.position().header.subject(), std::string("Bravo"));
    // The list file became the window's own; none is left behind.
    const std::set<fs::path> own = {window->document().listIndexFile().filename(),
                                     doc.listIndexFile().filename()};
    for (const auto& entry : fs::directory_iterator(f.packetDir())) {
        const fs::path name = entry.path().filename();
        if (name.string().rfind("ID", 0) == 0)
            QVERIFY2(own.count(name), qPrintable(qpath(name)));
    }
}

void ReadDialogsTest::keysSelectRowsNeverShown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // The selection starts at row 40. Shift+End takes 40 to 59, 20 rows; Shift+Home takes 0 to 40,
    // 41 rows; Ctrl+A takes all 60.
    QTest::newRow("Shift+End") << int(Qt::Key_End) << int(Qt::ShiftModifier) << 40 << 59;
    QTest::newRow("Shift+Home") << int(Qt::Key_Home) << int(Qt::ShiftModifier) << 0 << 40;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << 0 << 59;
}

// A selection by keys takes rows the list never painted; Read Marked writes
// every one of them, in list order.
void ReadDialogsTest::keysSelectRowsNeverShown()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, first);
    QFETCH(int, last);
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    // Filled in the callback and compared after the command, where a failed check ends the slot
    // and not just the lambda.
    QList<int> selected;
    onDialog<CMessagesDialog>([&](CMessagesDialog& dialog) {
        QListView* list = dialog.list();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Row 40 becomes the anchor from which the Shift keys extend the selection.
        list->selectionModel()->setCurrentIndex(rowOf(*list, 40), QItemSelectionModel::ClearAndSelect);
        list->scrollTo(rowOf(*list, 40));
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Read before the click, which closes the dialog and the list with it.
        selected = selectedRows(*list);
        click(dialog, CMessagesDialog::kReadMarkedButton);
    });
    QVERIFY(window->onCommand(command::kMessagesList));

    QList<int> expected;
    std::vector<std::uint32_t> offsets;
    // Builds the rows and the offsets together. For Shift+End the offsets run from 40 * kRecord to
    // 59 * kRecord.
    for (int row = first; row <= last; ++row) {
        expected << row;
        offsets.push_back(std::uint32_t(row) * kRecord);
    }
    QCOMPARE(selected, expected);
    QCOMPARE(f.mdi.subWindowList().size(), 2);
    auto* marked = qobject_cast<CBWaveView*>(f.mdi.subWindowList().at(1)->widget());
    QVERIFY(marked);
    // Both ends count, hence the 1: 59 - 40 + 1 = 20.
    QCOMPARE(int(marked->document().position().area.total()), last - first + 1);
    QCOMPARE(readAll(marked->document().listIndexFile()),
             QByteArray::fromStdString(reading::encodeOffsets(offsets)));
}

// Type-to-find: the list's own search reads few records, and must find
// what the item model's plain search finds, for every kind of text.
void ReadDialogsTest::typingFindsWhatTheBaseSearchFinds()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    CMessagesDialog dialog(window->document(), f.services, window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView* list = dialog.list();

    // From Charlie, the only replied line is found around the end.
    list->selectionModel()->setCurrentIndex(rowOf(*list, 2), QItemSelectionModel::ClearAndSelect);
    // Bravo is at row 1, above the current row 2, so the search has to run past row 59 and start
    // again at 0.
    QTest::keyClick(list, '~');
    QCOMPARE(list->currentIndex().row(), 1);

    const QAbstractItemModel* model = list->model();
    // One-character texts settle on the mark alone; longer ones need more columns. "~\t4000x" goes
    // wrong at the last digit of the number, and the texts ending in c and ALICE match Carol and
    // Alice unless case counts.
    const QStringList texts = {QStringLiteral("~"),         QStringLiteral("*"),
                               QStringLiteral(" "),         QStringLiteral("x"),
                               QStringLiteral("~\t40000"),  QStringLiteral("~\t4000x"),
                               QStringLiteral(" \t40001\tc"), QStringLiteral("*\t1\tALICE")};
    // With and without wrapping, with case, and Contains, which can match in the middle of a line.
    const Qt::MatchFlags kinds[] = {Qt::MatchStartsWith | Qt::MatchWrap, Qt::MatchStartsWith,
                                    Qt::MatchStartsWith | Qt::MatchCaseSensitive | Qt::MatchWrap,
                                    Qt::MatchContains | Qt::MatchWrap};
    int found = 0;
    for (const QString& text : texts) {
        // The first three rows have the different marks. From 59, the last row, a search without
        // wrapping sees one row, and one with wrapping has to pass the end.
        for (const int start : {0, 1, 2, 59}) {
            // 1 stops at the first match and -1 collects them all.
            for (const int hits : {1, -1}) {
                for (const Qt::MatchFlags flags : kinds) {
                    const QModelIndex from = rowOf(*list, start);
                    const QModelIndexList own = model->match(from, Qt::DisplayRole, text, hits, flags);
                    // Naming the base class skips the virtual call, so the plain search runs on
                    // the same model. Both the rows found and their order have to agree.
                    QCOMPARE(own, model->QAbstractItemModel::match(from, Qt::DisplayRole, text, hits, flags));
                    // Two empty results are equal as well, so the hits are counted to show that
                    // real matches were compared.
                    found += int(own.size());
                }
            }
        }
    }
    // Not a table of misses.
    QVERIFY(found > 100);
}

void ReadDialogsTest::exportOfThreeMessagesMatchesTheFixture()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    const fs::path out = f.path("export.txt");
    QString offered;
    // Points the export path at the scratch directory, where the offered name has to lie.
    f.settings().set(settings::key::ExportMsgPath, f.path("").string());
    // Stands in for the file dialog. It keeps the name offered and returns another one, so the
    // test sees both the proposal and that the answer is what counts.
    f.services.chooseExportFile = [&](QWidget*, const QString& start) {
        offered = start;
        return qpath(out);
    };
    // Starts true, so the test also fails if the dialog never opened.
    bool stayedOpen = true;
    onDialog<CMessagesDialog>([&](CMessagesDialog& dialog) {
        // Selected out of list order; the file still has to equal the fixture.
        selectRows(*dialog.list(), {2, 0, 1});
        click(dialog, CMessagesDialog::kExportButton);
        stayedOpen = dialog.isVisible();
    });
    QVERIFY(window->onCommand(command::kMessagesList));
    QVERIFY(!stayedOpen);
    QCOMPARE(offered, qpath(f.path("1.TXT")));

    QFile fixture(QStringLiteral(READ_TEST_DATA "/three_messages.txt"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // The fixture is stored with plain line feeds, while the export writes CR LF.
    const QByteArray expected = fixture.readAll().replace("\n", "\r\n");
    QCOMPARE(readAll(out), expected);
    // One line of 79 dashes per message. Counting them in the expected text shows that the fixture
    // really holds three.
    QCOMPARE(expected.count(QByteArray(79, '-') + "\r\n"), 3);
    // Exporting marks nothing read: Charlie keeps its blank mark.
    QCOMPARE(bluewave::readXti(window->document().packetFile(".XTI"), 2)->status(), std::uint8_t(0));
}

void ReadDialogsTest::messageExportAppendsTheShownMessage()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    auto& doc = window->document();
    const fs::path out = f.path("shown.txt");
    f.services.chooseExportFile = [&](QWidget*, const QString&) { return qpath(out); };

    // Bravo goes out before Alpha, the reverse of their order in the area, so the order in the
    // file can come only from appending.
    doc.showMessage(1);
    QVERIFY(window->onCommand(kMessageExport));
    doc.showMessage(0);
    QVERIFY(window->onCommand(kMessageExport));

    const QByteArray text = readAll(out);
    QVERIFY(text.startsWith("Area # 1  General Chat"));
    // The full from name appears here; the cut to 19 characters belongs to the list.
    QVERIFY(text.contains("Message # 40000\r\nFrom    : Bartholomew Longname-Smythe\r\n"));
    // PVT and RCVD come from the two flags set on Bravo in listPacket.
    QVERIFY(text.contains("PVT  RCVD\r\nSubj    : Bravo\r\n\r\nSecond, line one\r\nline two\r\n\r\n---"));
    // The second export went to the end of the file.
    QVERIFY(text.indexOf("Subj    : Alpha") > text.indexOf("Subj    : Bravo"));
    QCOMPARE(text.count(QByteArray(79, '-') + "\r\n"), 2);
    // Writing to a file that already exists must not ask or warn.
    QVERIFY(f.prompter.shown.isEmpty());

    // A cancelled file choice writes nothing.
    f.services.chooseExportFile = [](QWidget*, const QString&) { return QString(); };
    // An empty name stands for Cancel. The file still has its two messages afterwards.
    QVERIFY(window->onCommand(kMessageExport));
    QCOMPARE(readAll(out), text);
}

void ReadDialogsTest::unwritableExportFileIsNamed_data()
{
    QTest::addColumn<bool>("fromDialog");
    QTest::newRow("Message Export") << false;
    QTest::newRow("Messages dialog") << true;
}

void ReadDialogsTest::unwritableExportFileIsNamed()
{
    QFETCH(bool, fromDialog);
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    // The folder doesn't exist, so the file can't be created whatever the user's rights.
    const QString out = qpath(f.path("no-such-folder") / "out.txt");
    f.services.chooseExportFile = [&](QWidget*, const QString&) { return out; };
    // Starts false, so the check in the dialog case also proves that the callback ran.
    bool stayedOpen = false;
    if (fromDialog) {
        onDialog<CMessagesDialog>([&](CMessagesDialog& dialog) {
            selectRows(*dialog.list(), {0});
            click(dialog, CMessagesDialog::kExportButton);
            // The selection stays for another try.
            stayedOpen = dialog.isVisible() && selectedRows(*dialog.list()) == QList<int>{0};
            // The failed export leaves the dialog open, so it has to be closed for the command to
            // return.
            dialog.reject();
        });
        QVERIFY(window->onCommand(command::kMessagesList));
        QVERIFY(stayedOpen);
    } else {
        QVERIFY(window->onCommand(kMessageExport));
    }
    // Both ways give one message, with the full path that was chosen.
    QCOMPARE(f.prompter.shown, QStringList(QStringLiteral("Can't Write ") + out));
}

void ReadDialogsTest::findOpensSearchResults()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    auto& store = f.settings();
    // Remembered before the dialog opens. "fox" comes last and so heads the history, and its
    // attributes decide which boxes start checked.
    reading::rememberFind(store, "hunt", reading::find_in::kSubject);
    reading::rememberFind(store, "fox", reading::find_in::kSubject);

    QStringList history;
    // Both start as the opposite of what is expected, so a callback that never ran fails the test.
    bool subjectChecked = false, fromChecked = true;
    QString typed;
    onDialog<CFindDialog>([&](CFindDialog& dialog) {
        auto* combo = dialog.control<QComboBox>(CFindDialog::kPhrase);
        for (int i = 0; i < combo->count(); ++i)
            history << combo->itemText(i);
        // The text in the edit field is added after the items, which is why "fox" appears twice in
        // the expected list.
        history << combo->currentText();
        subjectChecked = dialog.control<QCheckBox>(CFindDialog::kSubject)->isChecked();
        fromChecked = dialog.control<QCheckBox>(CFindDialog::kMsgFrom)->isChecked();
        // At most 40 characters go in.
        combo->lineEdit()->clear();
        // Typed as keys because a length limit on a line edit applies to typing: 45 keys must
        // leave 40 characters.
        QTest::keyClicks(combo->lineEdit(), QString(45, QLatin1Char('x')));
        typed = combo->currentText();
        // Upper case on purpose: it has to match "Longname" in Bravo's from name.
        combo->lineEdit()->setText(QStringLiteral("LONGNAME"));
        // The phrase occurs in no subject, and From is the one field left to search.
        dialog.control<QCheckBox>(CFindDialog::kSubject)->setChecked(false);
        dialog.control<QCheckBox>(CFindDialog::kMsgFrom)->setChecked(true);
        click(dialog, 1);
    });
    QVERIFY(window->onCommand(command::kFind));
    QCOMPARE(history, (QStringList{"fox", "hunt", "fox"}));
    QVERIFY(subjectChecked);
    QVERIFY(!fromChecked);
    QCOMPARE(typed.size(), CFindDialog::kMaxPhrase);

    QCOMPARE(f.mdi.subWindowList().size(), 2);
    auto* results = qobject_cast<CBWaveView*>(f.mdi.subWindowList().at(1)->widget());
    QVERIFY(results);
    const auto& doc = results->document();
    QVERIFY(QString::fromStdString(doc.title()).endsWith(QStringLiteral("  (Search Results)")));
    // Of the messages in area 1, Bravo alone has the phrase in its from name.
    QCOMPARE(int(doc.position().area.total()), 1);
    QCOMPARE(doc.position().header.subject(), std::string("Bravo"));
    // The new phrase goes to the front and the older ones move down.
    QCOMPARE(reading::findHistory(store), (std::vector<std::string>{"LONGNAME", "fox", "hunt"}));
    // Equality, not a bit test: unchecking Subject must have been stored too.
    QCOMPARE(reading::findAttributes(store), reading::find_in::kFrom);
}

void ReadDialogsTest::findWithoutMatches()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    onDialog<CFindDialog>([&](CFindDialog& dialog) {
        // Occurs in no message of the packet.
        dialog.control<QComboBox>(CFindDialog::kPhrase)->setEditText(QStringLiteral("nowhere"));
        dialog.control<QCheckBox>(CFindDialog::kMsgText)->setChecked(true);
        click(dialog, 1);
    });
    QVERIFY(window->onCommand(command::kFind));
    QCOMPARE(f.prompter.shown, QStringList(QStringLiteral("No Matches Found")));
    // A search without a match opens no empty results window.
    QCOMPARE(f.mdi.subWindowList().size(), 1);
}

void ReadDialogsTest::findInAllAreasFillsOneResultsWindow()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    // Starts true, so the check that the box is unchecked at first also shows that the dialog
    // opened.
    bool allAreasFirst = true;
    onDialog<CFindDialog>([&](CFindDialog& dialog) {
        allAreasFirst = dialog.control<QCheckBox>(CFindDialog::kAllAreas)->isChecked();
        // Two subjects contain an "o", Bravo in area 1 and "For you" in area 2. Alpha, Charlie and
        // the fillers have none, so the total of 2 needs both areas.
        dialog.control<QComboBox>(CFindDialog::kPhrase)->setEditText(QStringLiteral("o"));
        dialog.control<QCheckBox>(CFindDialog::kSubject)->setChecked(true);
        dialog.control<QCheckBox>(CFindDialog::kAllAreas)->setChecked(true);
        click(dialog, 1);
    });
    QVERIFY(window->onCommand(command::kFind));
    QVERIFY(!allAreasFirst);
    QCOMPARE(f.mdi.subWindowList().size(), 2);
    auto* results = qobject_cast<CBWaveView*>(f.mdi.subWindowList().at(1)->widget());
    QVERIFY(results);
    // A reference, so after nextMessage the same variable shows the new message.
    const auto& pos = results->document().position();
    QCOMPARE(int(pos.area.total()), 2);
    QCOMPARE(pos.header.subject(), std::string("Bravo"));
    // Worked out anew at each call, since the area line has to follow the message as the window
    // passes from area 1 to area 2.
    const auto areaLine = [&] {
        return reading::headerItems(reading::headerFacts(results->document())).front().text;
    };
    QCOMPARE(areaLine(), std::string("Area # 1  General Chat"));
    f.navigator.nextMessage(results->document());
    QCOMPARE(pos.header.subject(), std::string("For you"));
    QCOMPARE(areaLine(), std::string("Area # 2  Technical Talk"));

    // The box is remembered with the others.
    bool allAreasAgain = false;
    // Opened a second time from the first window, and closed without a search because just the
    // state of the box matters.
    onDialog<CFindDialog>([&](CFindDialog& dialog) {
        allAreasAgain = dialog.control<QCheckBox>(CFindDialog::kAllAreas)->isChecked();
        dialog.reject();
    });
    QVERIFY(window->onCommand(command::kFind));
    QVERIFY(allAreasAgain);
}

void ReadDialogsTest::forwardAsksForTheArea()
{
    ReadFixture f;
    CBWaveView* window = openInArea1(f);
    QVERIFY(window);
    // Stays empty until the hook is called, which tells a forward from none at all.
    std::optional<reading::ForwardedMessage> forwarded;
    // Replaces what would be done with the message, so the test sees the data handed over.
    f.services.forwardMessage = [&](bluewave::CTarveloDoc&, const reading::ForwardedMessage& m) {
        forwarded = m;
    };
    QStringList rows;
    int current = -1;
    onDialog<CForwardDialog>([&](CForwardDialog& dialog) {
        for (int i = 0; i < dialog.list()->count(); ++i)
            rows << dialog.list()->item(i)->text();
        // The window's own area has to be the one offered. The next line picks the other, so the
        // result can't come from the default.
        current = dialog.list()->currentRow();
        dialog.list()->setCurrentRow(1);
        click(dialog, 1);
    });
    QVERIFY(window->onCommand(kForward));
    QCOMPARE(rows, (QStringList{"1  General Chat", "2  Technical Talk"}));
    QCOMPARE(current, 0);
    QVERIFY(forwarded);
    QCOMPARE(forwarded->area.areaNumber(), std::string("2"));
    const auto& header = window->document().position().header;
    QCOMPARE(forwarded->subject, header.subject());
    // Built from the message on show and ended by CR LF. The check below compares that many
    // characters from the start and leaves the quoted text after it open.
    const std::string line = "Forwarded from General Chat, by " + header.from() + ", on " + header.date() + "\r\n";
    QCOMPARE(forwarded->text.substr(0, line.size()), line);

    // Cancel forwards nothing.
    forwarded.reset();
    onDialog<CForwardDialog>([](CForwardDialog& dialog) { dialog.reject(); });
    QVERIFY(window->onCommand(kForward));
    QVERIFY(!forwarded);
}

void ReadDialogsTest::ansiViewKeepsEscapeCodes_data()
{
    QTest::addColumn<bool>("qwk");
    QTest::newRow("Blue Wave") << false;
    QTest::newRow("QWK") << true;
}

void ReadDialogsTest::ansiViewKeepsEscapeCodes()
{
    QFETCH(bool, qwk);
    // A row of art longer than 80 bytes, and no place to break it.
    const std::string row = "\x1B[1;31m" + std::string(76, '\xDB') + "\x1B[0m\x1B[44m" + std::string(10, '\xB1') + "\x1B[0m";
    // Short enough to stay on one line, so the two rows cover a broken line and a whole one.
    const std::string second = "\x1B[32mgreen\x1B[0m";
    ReadFixture f;
    forge::Packet p = twoAreas();
    // Both kinds of packet carry the same text and have to give the same file.
    if (qwk) {
        p.kind = forge::Kind::Qwk;
        p.areas = {{"1", "", "General Chat"}, {"2", "", "Technical Talk"}};
    }
    p.messages = {message("1", "Art", row + "\n" + second + "\n")};
    CBWaveView* window = f.open(p);
    QVERIFY(window);
    // The window breaks the row; the viewer must not see that.
    QVERIFY(window->document().messageText().find(row) == std::string::npos);

    // The standard "true" command stands in for a viewer: it ends at once and does nothing, so the
    // test can look at the file it was given.
    f.settings().set(settings::key::AnsiViewer, "true");
    QVERIFY(window->onCommand(kViewAnsi));
    // The bytes come out as they went in, with CR LF after each row and one empty line at the end.
    QCOMPARE(readAll(f.packetDir() / "View.Ans"),
             QByteArray::fromStdString(row + "\r\n" + second + "\r\n" + "\r\n"));
    // Starting the viewer must raise no message.
    QVERIFY(f.prompter.shown.isEmpty());
}

// Creates the application object that the widgets need and runs the slots. The .moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(ReadDialogsTest)
#include "read_dialogs_test.moc"
