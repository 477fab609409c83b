// The Tools dialog (tool bar and tool box buttons) and the Accelerator Keys
// dialog, offscreen, on a scratch settings file.

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/button_lists.h"
#include "app/key_texts.h"
#include "app/user_keys.h"
#include "chrome/accel_keys_dialog.h"
#include "chrome/tools_dialog.h"
#include "framework/message_box.h"
#include "gui/app/qt_scripted_prompter.h"
#include "platform/profile.h"
#include "settings/settings.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;

namespace {

// Both dialogs use this number: in the Tools dialog the button adds the selected command to the
// bar. Remove and Clear All are shared in the same way, while Insert and Default are clicked only
// in the Tools dialog.
constexpr int kAddButton = 2567; // "&Assign" in the Accelerator Keys dialog
constexpr int kInsertButton = 2571;
constexpr int kRemoveButton = 2568; // "&Remove Key"
constexpr int kClearAllButton = 2569;
constexpr int kDefaultButton = 2600;
constexpr int kLargeRadio = 2577;
constexpr int kAltBox = 2585;
constexpr int kControlBox = 2586;
constexpr int kShiftBox = 2587;

// A line is the name, a tab and a number 10000 below the command it stands for: 47600 is command
// 57600. The separator is the exception, with 0 on both sides.
const QString kFileNew = QStringLiteral("File New\t47600");
const QString kFileOpen = QStringLiteral("File Open\t47601");
const QString kAccelerators = QStringLiteral("Options Accelerators\t40050");
const QString kSeparator = QStringLiteral("SEPARATOR\t0");

// Goes through the button's own click(), which works without a visible window but does nothing,
// and says nothing, on a disabled button.
void click(gui::TemplateDialog& dialog, int id)
{
    dialog.control<QAbstractButton>(id)->click();
}

// Returns the texts from row first on. A negative count means to the end, and a count that is too
// large is cut to the rows there are, so asking for three rows of a list of two gives two.
QStringList lines(const QListWidget* list, int first = 0, int count = -1)
{
    QStringList out;
    const int end = count < 0 ? list->count() : qMin(list->count(), first + count);
    for (int i = first; i < end; ++i)
        out << list->item(i)->text();
    return out;
}

// Matches the whole line including the number after the tab, and gives -1 when there is none.
int rowOf(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

// Compares only the part before the tab. In the Accelerator Keys dialog the rest of the line is
// the assigned key, which changes during a test: "Message List" finds the line with or without
// <Ctrl>+F5 behind it.
int rowStartingWith(const QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().section(QLatin1Char('\t'), 0, 0) == name)
            return i;
    return -1;
}

// Presses on a line of one list and lets go over a point of the buttons list.
void drag(QListWidget* source, int row, QListWidget* target, QPoint dropAt)
{
    // Item rectangles are in the coordinates of the viewport, which is also the widget that
    // receives a list's mouse events. The row has to be scrolled into view first, or the press
    // misses it.
    QWidget* from = source->viewport();
    const QPoint pressAt = source->visualItemRect(source->item(row)).center();
    QTest::mousePress(from, Qt::LeftButton, {}, pressAt);
    // While a button is held, the widget that was pressed keeps receiving the mouse. The release
    // is therefore sent to the source, with the drop point converted through global coordinates;
    // it may well lie outside the source's own area.
    const QPoint releaseAt = from->mapFromGlobal(target->viewport()->mapToGlobal(dropAt));
    QTest::mouseRelease(from, Qt::LeftButton, {}, releaseAt);
}

} // namespace

// Works the two dialogs directly, without the application around them. A test fills the store,
// builds a dialog on it, clicks by control number and then reads the list, the store or the
// prompter. Reading the store back through the app functions checks the saved form as well as what
// is on screen.
class CustomiseDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::Store> store_;
    QtScriptedPrompter prompter_;

    settings::Store& store() { return *store_; }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<settings::Store>(
            platform::ProfileFile((dir_->path() + QStringLiteral("/TARVELO.INI")).toStdString()));
        prompter_.clear();
        gui::setPrompter(&prompter_);
    }

    void cleanup()
    {
        store_.reset();
        dir_.reset();
    }

    void toolsDialogOpensOnTheSectionsList()
    {
        gui::CToolsDlg dialog(store(), app::Bar::ToolBox);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tools"));
        QCOMPARE(dialog.controlText(2492), QStringLiteral("ToolBox"));
        QCOMPARE(dialog.menuItems()->item(0)->text(), kSeparator);
        // Greater than 0 covers two things: the line was found, as -1 means it was not, and it
        // comes after the separator in row 0.
        QVERIFY(rowOf(dialog.menuItems(), kFileOpen) > 0);
        QVERIFY(rowOf(dialog.menuItems(), QStringLiteral("Hide/View Tool bar\t49392")) > 0);
        // The tool box's own default: 23 buttons, no separators.
        QCOMPARE(dialog.buttonsList()->count(), 23);
        QCOMPARE(rowOf(dialog.buttonsList(), kSeparator), -1);
        // Nothing has been stored yet, so this is the size the dialog falls back on.
        QCOMPARE(dialog.sizeId(), 200);
    }

    // "&Default" writes the tool bar's list at once, whichever bar it is.
    void defaultThenCancelKeepsTheToolBarList()
    {
        app::loadButtonList(store(), app::Bar::ToolBox);
        gui::CToolsDlg dialog(store(), app::Bar::ToolBox);
        click(dialog, kDefaultButton);
        // The count tells the two defaults apart: the tool bar's has 30 entries, the tool box's
        // 23.
        QCOMPARE(dialog.buttonsList()->count(), 30);
        QCOMPARE(dialog.buttonsList()->item(2)->text(), kSeparator);
        // Cancel does not undo the write made by Default. wroteDefault() stays true after the
        // rejection, so a caller can tell that the stored list changed although the dialog was
        // cancelled.
        dialog.reject();
        QVERIFY(dialog.wroteDefault());
        const auto stored = app::loadButtonList(store(), app::Bar::ToolBox);
        const auto expected = app::defaultButtons(app::Bar::ToolBar);
        // With both end iterators given, std::equal also returns false when the lengths differ, so
        // a shortened list cannot pass.
        QVERIFY(std::equal(stored.begin(), stored.end(), expected.begin(), expected.end()));
    }

    // The default tool bar has 30 lines. A move must leave 30 and an insertion must give 31, so
    // the count catches a copy left behind that the first three lines would not show.
    void dropFollowsTheDropRow_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QStringList>("firstLines");
        QTest::addColumn<int>("count");
        QTest::newRow("a command already on the bar moves")
            << true << kFileOpen << 0 << QStringList{kFileOpen, kFileNew, kSeparator} << 30;
        QTest::newRow("a separator may repeat")
            << true << kSeparator << 0 << QStringList{kSeparator, kFileNew, kFileOpen} << 31;
        QTest::newRow("a new command is inserted at the row")
            << true << kAccelerators << 1 << QStringList{kFileNew, kAccelerators, kFileOpen} << 31;
        // The drop row is counted before the dragged line is taken out. File New leaves row 0 and
        // is dropped at row 3, below the separator; with its old place closed up it ends in row 2.
        QTest::newRow("moving down within the buttons list")
            << false << kFileNew << 3 << QStringList{kFileOpen, kSeparator, kFileNew} << 30;
        // File Open already stands in row 1, so dropping it on row 1 must leave order and count as
        // they were.
        QTest::newRow("let go near where it started: nothing")
            << false << kFileOpen << 1 << QStringList{kFileNew, kFileOpen, kSeparator} << 30;
    }

    void dropFollowsTheDropRow()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, dragged);
        QFETCH(int, dropRow);
        QFETCH(QStringList, firstLines);
        QFETCH(int, count);
        gui::CToolsDlg dialog(store(), app::Bar::ToolBar);
        dialog.show();
        QListWidget* buttons = dialog.buttonsList();
        QListWidget* source = fromMenu ? dialog.menuItems() : buttons;
        const int row = rowOf(source, dragged);
        QVERIFY(row >= 0);
        // The menu list is long, so the row to drag is brought into view before its rectangle is
        // used for the press.
        source->scrollToItem(source->item(row));
        const int height = buttons->visualItemRect(buttons->item(0)).height();
        // One pixel below the upper edge of the target row, so the point is clearly inside that
        // row. With rows 16 pixels high, row 3 gives y = 49.
        drag(source, row, buttons, QPoint(5, dropRow * height + 1));
        QCOMPARE(lines(buttons, 0, 3), firstLines);
        QCOMPARE(buttons->count(), count);

        // A click on a disabled button is silently ignored, and the old list would then be read
        // back below; this check names the cause.
        QVERIFY(dialog.control<QPushButton>(1)->isEnabled());
        click(dialog, 1);
        const auto stored = app::loadButtonList(store(), app::Bar::ToolBar);
        QCOMPARE(int(stored.size()), count);
        // Turns the line back into its command: 47601 + 10000 = 57601 for File Open, while the
        // separator stays 0.
        QCOMPARE(stored[0], firstLines[0] == kSeparator ? 0 : firstLines[0].section('\t', 1).toInt() + 10000);
    }

    // Follows one list through Add, Insert, Remove and Ok, checking every line after each step.
    // Each step starts from the result of the one before, so their order matters.
    void buttonsEditTheListAndOkWritesIt()
    {
        store().writeInt("ToolBox", "NumButtons", 3);
        store().writeInt("ToolBox", "Buttons0", 57601);
        store().writeInt("ToolBox", "Buttons1", 12345); // no name: left out
        store().writeInt("ToolBox", "Buttons2", 0);
        gui::CToolsDlg dialog(store(), app::Bar::ToolBox);
        QCOMPARE(lines(dialog.buttonsList()), (QStringList{kFileOpen, kSeparator}));

        // Neither list has a selection yet, so each of the three buttons must refuse with the same
        // message and change nothing.
        for (const int id : {kAddButton, kInsertButton, kRemoveButton})
            click(dialog, id);
        QCOMPARE(prompter_.shown(), QStringList(3, QStringLiteral("Nothing Selected")));

        QListWidget* menu = dialog.menuItems();
        // Add puts the command at the end and clears the selection in the menu list, so a command
        // must be selected again before the next button.
        menu->setCurrentRow(rowOf(menu, kFileNew));
        click(dialog, kAddButton);
        QVERIFY(menu->selectedItems().isEmpty());
        QCOMPARE(lines(dialog.buttonsList()), (QStringList{kFileOpen, kSeparator, kFileNew}));
        // Insert goes above the selected button; Add does not look for copies.
        menu->setCurrentRow(rowOf(menu, kFileNew));
        // Row 1 is the separator, so the inserted line must push it down to row 2.
        dialog.buttonsList()->setCurrentRow(1);
        click(dialog, kInsertButton);
        QCOMPARE(lines(dialog.buttonsList()), (QStringList{kFileOpen, kFileNew, kSeparator, kFileNew}));
        dialog.buttonsList()->setCurrentRow(0);
        click(dialog, kRemoveButton);
        QCOMPARE(lines(dialog.buttonsList()), (QStringList{kFileNew, kSeparator, kFileNew}));

        click(dialog, kLargeRadio);
        QCOMPARE(dialog.sizeId(), 202);
        click(dialog, 1);
        QCOMPARE(store().readInt("ToolBox", "ToolBoxID", 0), 202);
        // The names are stored as commands again: File New becomes 57600 and the separator 0.
        QCOMPARE(app::loadButtonList(store(), app::Bar::ToolBox), (std::vector<int>{57600, 0, 57600}));
        // Only the section of the bar being edited may be written; the fallback of 0 shows that
        // the tool bar's has no size.
        QCOMPARE(store().readInt("ToolBar", "ToolBarID", 0), 0);

        gui::CToolsDlg cleared(store(), app::Bar::ToolBox);
        QCOMPARE(cleared.sizeId(), 202);
        click(cleared, kClearAllButton);
        click(cleared, 1);
        // An emptied bar is stored as a count of 0. A missing count would read as -1 here.
        QCOMPARE(store().readInt("ToolBox", "NumButtons", -1), 0);
    }

    // A modifier pressed alone leaves an unfinished text that ends in a plus sign. The prefixes
    // always stand in the order Ctrl, Shift, Alt, however the modifiers are combined in the row.
    void keyFieldCapturesKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::NoModifier) << QStringLiteral("<Ctrl>+");
        QTest::newRow("F1, not help") << int(Qt::Key_F1) << int(Qt::NoModifier) << QStringLiteral("F1");
        QTest::newRow("all three, in order")
            << int(Qt::Key_F5) << int(Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier)
            << QStringLiteral("<Ctrl>+<Shift>+<Alt>+F5");
        QTest::newRow("Alt+A, not the Assign mnemonic") << int(Qt::Key_A) << int(Qt::AltModifier) << QStringLiteral("<Alt>+A");
        QTest::newRow("Escape stays in the field") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QStringLiteral("Escape");
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << QStringLiteral("<Shift>+PG DN");
    }

    // The field must take keys that a dialog normally uses itself. Escape would close it, hence
    // the check that it is still visible; Alt+A would press Assign with no command selected and
    // bring up a message, hence the check on the prompter.
    void keyFieldCapturesKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        gui::CAccelKeysDlg dialog(store());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        dialog.keyField()->setFocus();
        QTest::keyClick(dialog.keyField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(dialog.keyField()->text(), text);
        QVERIFY(dialog.isVisible());
        QVERIFY(prompter_.shown().isEmpty());
        // The expected state of each box is derived from the expected text, so text and boxes have
        // to agree in every row.
        QCOMPARE(dialog.isChecked(kControlBox), text.contains(QStringLiteral("<Ctrl>")));
        QCOMPARE(dialog.isChecked(kShiftBox), text.contains(QStringLiteral("<Shift>")));
        QCOMPARE(dialog.isChecked(kAltBox), text.contains(QStringLiteral("<Alt>")));
        dialog.reject();
    }

    // The boxes edit a key that was captured before: F5 stays in the field while ticking Alt or
    // clearing Ctrl changes only the prefix.
    void checkBoxesRebuildTheKeyText()
    {
        gui::CAccelKeysDlg dialog(store());
        QTest::keyClick(dialog.keyField(), Qt::Key_F5, Qt::ControlModifier);
        click(dialog, kAltBox);
        QCOMPARE(dialog.keyField()->text(), QStringLiteral("<Ctrl>+<Alt>+F5"));
        click(dialog, kControlBox);
        QCOMPARE(dialog.keyField()->text(), QStringLiteral("<Alt>+F5"));
    }

    // The first click has a key but no command, the second a command but only a modifier. Each
    // must give its own message, and the command is checked first.
    void assignRefusesWithoutCommandOrKey()
    {
        gui::CAccelKeysDlg dialog(store());
        QTest::keyClick(dialog.keyField(), Qt::Key_F5);
        click(dialog, kAddButton);
        dialog.commandList()->setCurrentRow(0);
        QTest::keyClick(dialog.keyField(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(dialog.keyField()->text(), QStringLiteral("<Ctrl>+"));
        click(dialog, kAddButton);
        QCOMPARE(prompter_.shown(), (QStringList{QStringLiteral("No Selection Made"), QStringLiteral("No Key Assigned")}));
        QVERIFY(dialog.bindings().empty());
    }

    // Every line keeps its command, also far down a list of more than 64.
    void saveWritesTheListsKeysAndLeavesStaleEntries()
    {
        // The fields are key code, modifiers and command: {116, 1, 57651} is Ctrl+F5 on Window
        // Tile.
        const std::vector<app::UserKey> five{{65, 0, 50012}, {66, 1, 50013}, {67, 2, 50014},
                                             {68, 4, 50009}, {116, 1, 57651}};
        app::saveUserKeys(store(), five);
        gui::CAccelKeysDlg dialog(store());
        QListWidget* list = dialog.commandList();
        QVERIFY(list->count() > 64);
        const int tile = rowStartingWith(list, QStringLiteral("Window Tile"));
        // Makes sure that the line under test really lies beyond the first 64, even if the list is
        // rearranged.
        QVERIFY(tile >= 64);
        QCOMPARE(dialog.commandAt(tile), 57651);
        QCOMPARE(list->item(tile)->text(), QStringLiteral("Window Tile\t<Ctrl>+F5"));
        list->setCurrentRow(tile);
        QCOMPARE(dialog.keyField()->text(), QStringLiteral("<Ctrl>+F5"));
        QVERIFY(dialog.isChecked(kControlBox));

        // Takes away three of the five bindings, 50012 to 50014, and leaves 50009 and 57651.
        for (const char* name : {"Message Next", "Message Prev", "Message Reply"}) {
            list->setCurrentRow(rowStartingWith(list, QString::fromLatin1(name)));
            click(dialog, kRemoveButton);
        }
        QVERIFY(dialog.keyField()->text().isEmpty());
        click(dialog, 1);
        QCOMPARE(store().readInt("User Accel Table", "NumKeys", -1), 2);
        QCOMPARE(app::loadUserKeys(store()), (std::vector<app::UserKey>{{68, 4, 50009}, {116, 1, 57651}}));
        // The two remaining bindings are stored as a count of 2, yet Key4 from the earlier five is
        // still in the file. Loading stops at the count, so what lies past it has no effect.
        QCOMPARE(QString::fromStdString(store().readString("User Accel Table", "Key4")), QStringLiteral("116,1,57651"));

        // Clear All, unlike Default in the Tools dialog, changes only the dialog's own list: after
        // Cancel the stored count is still 2.
        gui::CAccelKeysDlg again(store());
        click(again, kClearAllButton);
        QVERIFY(again.bindings().empty());
        again.reject();
        QCOMPARE(store().readInt("User Accel Table", "NumKeys", -1), 2);
    }

    void assigningAKeyThatIsTakenAsksFirst()
    {
        store().writeInt("User Accel Table", "NumKeys", 1);
        store().writeString("User Accel Table", "Key0", "116,1,50011");
        gui::CAccelKeysDlg dialog(store());
        QListWidget* list = dialog.commandList();
        const int holder = rowStartingWith(list, QStringLiteral("Message List"));
        const int next = rowStartingWith(list, QStringLiteral("Message Next"));
        QVERIFY(holder >= 0 && next >= 0);
        QCOMPARE(dialog.commandAt(holder), 50011);

        list->setCurrentRow(next);
        QTest::keyClick(dialog.keyField(), Qt::Key_F5, Qt::ControlModifier);
        // No answer was queued, and the prompter's own reply must not count as consent: the
        // binding stays with its holder, and the key stays in the field for another try.
        click(dialog, kAddButton);
        QCOMPARE(prompter_.shown(),
                 QStringList{QStringLiteral("<Ctrl>+F5 is already assigned to Message List.\r\nMove it to Message Next ?")});
        QCOMPARE(dialog.bindings(), (std::vector<app::UserKey>{{116, 1, 50011}}));
        QCOMPARE(dialog.keyField()->text(), QStringLiteral("<Ctrl>+F5"));

        // Has to be queued before the click, because the question is asked and answered while
        // click() is running.
        prompter_.answerNext(platform::Answer::Yes);
        click(dialog, kAddButton);
        QCOMPARE(dialog.bindings(), (std::vector<app::UserKey>{{116, 1, 50012}}));
        QCOMPARE(list->item(holder)->text(), QStringLiteral("Message List\t"));
        // After a successful assignment the field and the boxes are emptied, which is why the key
        // is pressed again below.
        QVERIFY(dialog.keyField()->text().isEmpty());
        QVERIFY(!dialog.isChecked(kControlBox));

        // The same key again on its own command asks nothing.
        prompter_.clear();
        QTest::keyClick(dialog.keyField(), Qt::Key_F5, Qt::ControlModifier);
        click(dialog, kAddButton);
        QVERIFY(prompter_.shown().isEmpty());
        QCOMPARE(dialog.bindings(), (std::vector<app::UserKey>{{116, 1, 50012}}));
    }
};

QTEST_MAIN(CustomiseDialogsTest)
#include "customise_dialogs_test.moc"
