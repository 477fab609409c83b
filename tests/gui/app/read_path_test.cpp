// The application opens a packet in the Read Window: the packet entry, the
// reading keys through the program's key handling, the Window menu and the
// close questions, as a user meets them.

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <functional>

#include "app/tarvelo_app.h"
#include "bluewave/tarvelo_doc.h"
#include "chrome/lock_keys.h"
#include "chrome/main_frame.h"
#include "forge.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "packets/archiver.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "qt_scripted_prompter.h"
#include "read/bwave_view.h"
#include "read/header_lines.h"
#include "read/msg_text_view.h"
#include "reading/commands.h"
#include "settings/keys.h"
#include "settings/settings.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;

namespace {

// The text is derived from the subject, so a test can tell that the text pane and the header show
// the same message: "A for John" gets the body "Text of A for John".
forge::Message message(std::string area, std::string subject, std::string to, int day)
{
    forge::Message m;
    m.area = std::move(area);
    m.subject = std::move(subject);
    m.from = "Alice";
    m.to = std::move(to);
    m.date.day = day;
    m.text = "Text of " + m.subject + "\n";
    return m;
}

// Two areas; two messages to the user in the second, so the packet opens
// on the Personal list.
forge::Packet personalPacket()
{
    forge::Packet p;
    p.id = "TEST";
    p.login = "John Doe";
    p.board = "Test Board";
    p.areas = {{"1", "GENERAL", "General Chat"}, {"2", "TECH", "Technical Talk"}};
    // The first argument is the area number from the list above. "Tools" lies between the two
    // messages to John Doe, so a step from A to B shows that the Personal list is being followed
    // and not the file order of area 2.
    p.messages = {message("1", "Weather", "All", 1), message("2", "A for John", "John Doe", 2),
                  message("2", "Tools", "All", 3), message("2", "B for John", "John Doe", 4)};
    return p;
}

// The same four messages as a QWK packet, with the recipients in capitals while the login stays
// "John Doe".
forge::Packet personalQwkPacket()
{
    forge::Packet p = personalPacket();
    p.kind = forge::Kind::Qwk;
    p.id = "TESTQWK";
    // Every recipient other than "All" becomes JOHN DOE. That holds only while personalPacket()
    // has no third recipient.
    for (auto& m : p.messages)
        m.to = m.to == "All" ? "ALL" : "JOHN DOE";
    return p;
}

// Takes the subject from the view's document, not from a widget. What the text pane shows has to
// be checked separately.
std::string subjectShown(gui::CBWaveView* view)
{
    return reading::headerFacts(view->document()).subject;
}

// Returns the entries of the Window menu in order, separators left out and the checked one marked
// with a leading "* ". The menu is found by its text, the ampersand included.
QStringList windowMenuEntries(gui::CMainFrame* frame)
{
    for (QAction* top : frame->menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || top->text() != QStringLiteral("&Window"))
            continue;
        // The menu is never opened here, so the signal is sent by hand to let whatever fills the
        // menu on opening bring the entries up to date.
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << (action->isChecked() ? QStringLiteral("* ") : QString()) + action->text();
        return entries;
    }
    // No Window menu gives an empty list, which fails the callers' checks on the number of
    // entries.
    return {};
}

// Chooses Exit the first time the program waits for an archiver, as a user
// may while a big packet unpacks.
class ExitWhileUnpacking final : public platform::Yield {
public:
    // Must be set before the first yield during an archiver run, as calling an empty std::function
    // throws.
    std::function<void()> exit;
    // Keeps the choice to a single time, and tells the test afterwards that the wait really
    // happened.
    bool chosen = false;

    void yield() override
    {
        if (chosen || !packets::ArchiverSession::busy())
            return;
        // Set before the call, because closing the program may yield again and would otherwise
        // choose Exit a second time from within the first.
        chosen = true;
        exit();
    }
};

// Restores the current folder a test moved away from.
class CurrentFolderGuard {
public:
    // The destructor also runs when a failed check returns early from the test, so the next test
    // starts from the old folder in either case.
    CurrentFolderGuard() : saved_(QDir::currentPath()) {}
    ~CurrentFolderGuard() { QDir::setCurrent(saved_); }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    QString saved_;
};

} // namespace

// Each test gets a new temporary folder and settings store from init(), writes a packet there,
// starts a CTarveloApp on it and drives it through keys and commands. The prompter stands in for
// the user at message boxes: a test queues the answers beforehand and looks at the recorded texts
// afterwards.
class ReadPathTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::Store> store_;
    QtScriptedPrompter prompter_;
    // Given to the program in all tests but the one that exits during unpacking, which brings its
    // own.
    platform::NoYield yield_;

    // Valid only between init() and cleanup(), while dir_ is set.
    fs::path path(const char* relative) const { return fs::path(dir_->path().toStdString()) / relative; }

    // The settings name this folder as the temporary one, so a packet directory left behind shows
    // up here. is_empty throws if the folder is missing, so init() has to create it.
    bool tempIsEmpty() const
    {
        return fs::is_empty(path("temp"));
    }

private slots:
    void initTestCase()
    {
        platform::setOwnProgramDirectory(TQUZ_DIR);
    }

    // Qt Test runs this before each test and again for each data row, so neither files nor
    // settings carry over.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // Points a lookup of the user's configuration folder into the test's own folder, away from
        // the real settings.
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
        for (const char* sub : {"mail", "reply", "temp"})
            fs::create_directories(path(sub));
        store_ = std::make_unique<settings::Store>(platform::ProfileFile(path("cfg/TARVELO.INI")));
        store_->set(settings::key::DefaultMailPath, path("mail").string() + "/");
        store_->set(settings::key::ReplyPath, path("reply").string() + "/");
        store_->set(settings::key::TempDir, path("temp").string());
        store_->writeString("Paths", "Tarvelo Directory", "");
        // The prompter lives as long as the test object, so answers left by a test that failed
        // halfway would otherwise reach the next one.
        prompter_.clear();
        gui::setPrompter(&prompter_);
    }

    // Runs after failed tests too. The store goes before the folder that holds its file, since
    // destroying the QTemporaryDir deletes the folder.
    void cleanup()
    {
        QVERIFY(!QApplication::activeModalWidget());
        store_.reset();
        dir_.reset();
    }

    void packetOpensOnPersonalMailAndReadsOnWithTheKeys()
    {
        const fs::path packet = path("mail/TEST.SU1");
        forge::writeZip(personalPacket(), packet);
        gui::CTarveloApp app(*store_, prompter_, yield_);
        // The list stands for the command line arguments. On failure the next check prints the
        // texts of the boxes that were shown.
        QVERIFY(app.initInstance({QString::fromStdString(packet.string())}));
        QVERIFY2(prompter_.shown().isEmpty(), qPrintable(prompter_.shown().join('|')));

        auto* view = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(view->document().position().personalList);
        QCOMPARE(subjectShown(view), std::string("A for John"));
        QVERIFY(view->textView()->toPlainText().contains(QStringLiteral("Text of A for John")));

        // The keys go where a user's keys go: the focused text pane, with
        // the program's own key handling in front.
        view->textView()->setFocus();
        // Right goes on to the next personal message, past "Tools". Control with Right then leaves
        // the Personal list for area 1.
        QTest::keyClick(view->textView(), Qt::Key_Right);
        QCOMPARE(subjectShown(view), std::string("B for John"));
        QTest::keyClick(view->textView(), Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(!view->document().position().personalList);
        QCOMPARE(view->document().position().areaInfo.areaNumber(), std::string("1"));

        QCOMPARE(windowMenuEntries(app.frame()).filter(QStringLiteral("TEST.SU1")).size(), 1);

        // The window's close asks to keep the last-read pointers; Yes packs
        // them into the packet and nothing stays in the temporary folder.
        prompter_.answerNext(platform::Answer::Yes);
        // Taken before the close, so that a changed time afterwards shows the packet was written
        // again.
        const auto before = fs::last_write_time(packet);
        app.frame()->execute(gui::cmd::FileClose);
        // The window may only go away once the event loop runs, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(app.frame()->children().isEmpty());
        // SaveLast is not set in this test, which is why the question comes. Tests that store 0
        // close without it.
        QCOMPARE(prompter_.shown(), QStringList{QStringLiteral("Save Last Read Pointers ?")});
        QVERIFY(fs::last_write_time(packet) != before);
        QVERIFY(tempIsEmpty());
        app.frame()->close();
    }

    // Scroll Lock's light does not follow its key in the usual X key maps
    // (and there is none offscreen): the program keeps the toggle itself,
    // so the arrows get their edit meaning back.
    void scrollLockKeyTogglesTheArrowKeys()
    {
        const fs::path packet = path("mail/TEST.SU1");
        forge::writeZip(personalPacket(), packet);
        store_->set(settings::key::SaveLast, 0);
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({QString::fromStdString(packet.string())}));
        auto* view = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(view);
        view->textView()->setFocus();
        // These keys are sent to the native window instead of a widget, so they pass through Qt's
        // own delivery to the focused pane.
        QWindow* window = app.frame()->windowHandle();
        QVERIFY(window);

        const bool before = gui::lockKeyState().scroll;
        QTest::keyClick(window, Qt::Key_ScrollLock);
        QCOMPARE(gui::lockKeyState().scroll, !before);
        // The toggle may start in either state. If it was on, the first press turned it off and a
        // second is needed; if it was off, one press was enough.
        if (before)
            QTest::keyClick(window, Qt::Key_ScrollLock);
        QVERIFY(gui::lockKeyState().scroll);
        // With Scroll Lock on, Right must not change the message. After the toggle is off again
        // the same key moves to B.
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(subjectShown(view), std::string("A for John"));

        QTest::keyClick(window, Qt::Key_ScrollLock);
        QVERIFY(!gui::lockKeyState().scroll);
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(subjectShown(view), std::string("B for John"));
        app.frame()->close();
    }

    // The rebuild removes Personal.Idx; re-entering without it showed an
    // empty Personal list.
    void rebuildIndicesOfAQwkPacketReentersOnPersonalMail()
    {
        const fs::path packet = path("mail/TESTQWK.QWK");
        forge::writeZip(personalQwkPacket(), packet);
        store_->set(settings::key::SaveLast, 0);
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({QString::fromStdString(packet.string())}));
        auto* view = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(view);
        QCOMPARE(subjectShown(view), std::string("A for John"));
        // Leaves the Personal list first, so that finding it again later is the work of the
        // rebuild.
        QTest::keyClick(view->textView(), Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(!view->document().position().personalList);

        QVERIFY(app.frame()->query(reading::command::kRebuildIndices).enabled());
        // The rebuild asks first, and a question without a queued answer gets No. An empty queue
        // afterwards proves that the question came.
        prompter_.answerNext(platform::Answer::Yes);
        app.frame()->execute(reading::command::kRebuildIndices);
        QVERIFY(!prompter_.unusedAnswers());
        QVERIFY(view->document().position().personalList);
        // Two is the length of the Personal list. Area 2 has three messages, so a list that took
        // in the whole area would show here.
        QCOMPARE(view->document().position().area.total(), 2u);
        QCOMPARE(subjectShown(view), std::string("A for John"));

        prompter_.clear();
        app.frame()->close();
        QTRY_VERIFY(app.frame()->children().isEmpty());
        QVERIFY(tempIsEmpty());
    }

    // The rebuild removes every window's list file; a Personal window left
    // as it was read the area's records in file order as its list.
    void rebuildIndicesReentersTheOtherWindowsOnThePacket()
    {
        const fs::path packet = path("mail/TESTQWK.QWK");
        forge::writeZip(personalQwkPacket(), packet);
        store_->set(settings::key::SaveLast, 0);
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({QString::fromStdString(packet.string())}));
        auto* first = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(first);
        QTest::keyClick(first->textView(), Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(!first->document().position().personalList);

        // Opens a second window on the packet while the first stays in area 1, so the two are in
        // different lists when the rebuild starts.
        app.frame()->execute(reading::command::kReadPersonal);
        auto* personal = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(personal && personal != first);
        QCOMPARE(subjectShown(personal), std::string("A for John"));

        // The rebuild is started from the first window, which makes the Personal window the one
        // that has to be re-entered from outside. The view's parent is its MDI subwindow.
        app.frame()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
        QCOMPARE(app.frame()->activeChild(), first);
        prompter_.answerNext(platform::Answer::Yes);
        app.frame()->execute(reading::command::kRebuildIndices);
        QVERIFY(!prompter_.unusedAnswers());

        // Both windows end on the Personal list, even the first, which was reading an area.
        for (auto* view : {first, personal}) {
            QVERIFY(view->document().position().personalList);
            QCOMPARE(view->document().position().area.total(), 2u);
            QCOMPARE(subjectShown(view), std::string("A for John"));
        }
        app.frame()->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(personal->parentWidget()));
        // The next message tells the lists apart: the Personal list goes from A to B, while file
        // order would give "Tools". The text is checked too, so the list entry must lead to the
        // right record.
        app.frame()->execute(reading::command::kNextMessage);
        QCOMPARE(subjectShown(personal), std::string("B for John"));
        QVERIFY(personal->textView()->toPlainText().contains(QStringLiteral("Text of B for John")));

        prompter_.clear();
        app.frame()->close();
        QTRY_VERIFY(app.frame()->children().isEmpty());
        QVERIFY(tempIsEmpty());
    }

    void newWindowIsListedAndActivatedFromTheWindowMenu()
    {
        const fs::path packet = path("mail/TEST.SU1");
        forge::writeZip(personalPacket(), packet);
        store_->set(settings::key::SaveLast, 0);
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({QString::fromStdString(packet.string())}));
        auto* first = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(first);

        app.frame()->execute(gui::cmd::WindowNew);
        QCOMPARE(app.frame()->children().size(), 2);
        auto* second = qobject_cast<gui::CBWaveView*>(app.frame()->activeChild());
        QVERIFY(second && second != first);
        QCOMPARE(subjectShown(second), std::string("A for John"));

        const QStringList entries = windowMenuEntries(app.frame());
        const QStringList listed = entries.filter(QStringLiteral("TEST.SU1"));
        QCOMPARE(listed.size(), 2);
        // The new window is the active one, so the mark belongs to the second entry and not the
        // first.
        QVERIFY2(!listed.at(0).startsWith(QStringLiteral("* ")) && listed.at(1).startsWith(QStringLiteral("* ")),
                 qPrintable(entries.join('|')));

        app.frame()->execute(gui::cmd::WindowCascade);
        for (QMdiSubWindow* sub : app.frame()->mdiArea()->subWindowList())
            QVERIFY(!sub->isMaximized());
        for (QMdiSubWindow* sub : app.frame()->mdiArea()->subWindowList())
            sub->showMinimized();
        // Moves one minimized window out of place, so that Arrange has something to put right.
        app.frame()->mdiArea()->subWindowList().first()->move(200, 10);
        app.frame()->execute(gui::cmd::WindowArrange);
        const int bottom = app.frame()->mdiArea()->viewport()->height();
        // QRect::bottom() is the last row inside, one less than top plus height. A 30 high icon at
        // 570 has bottom 599, and 599 + 1 meets a viewport height of 600.
        for (QMdiSubWindow* sub : app.frame()->mdiArea()->subWindowList())
            QCOMPARE(sub->geometry().bottom() + 1, bottom);

        // Exit closes both windows of the packet; nothing is left behind.
        app.frame()->close();
        QTRY_VERIFY(app.frame()->children().isEmpty());
        QVERIFY(prompter_.shown().isEmpty());
        QVERIFY(tempIsEmpty());
    }

    // The frame's close ran inside the archiver's wait; the packet then
    // opened in the invisible frame, which kept the program and its locks.
    void exitWhileTheCommandLinePacketUnpacksEndsTheProgram()
    {
        const fs::path packet = path("mail/TEST.SU1");
        forge::writeZip(personalPacket(), packet);
        // Declared before the program that uses it, so it is destroyed after it.
        ExitWhileUnpacking yield;
        gui::CTarveloApp app(*store_, prompter_, yield);
        // Set only now because it needs the program, and before initInstance(), where the
        // unpacking takes place.
        yield.exit = [&app] { app.frame()->execute(gui::cmd::Exit); };
        QVERIFY(!app.initInstance({QString::fromStdString(packet.string())}));
        // Without this the test could pass or fail for the wrong reason when the archiver is quick
        // and Exit is never chosen.
        QVERIFY2(yield.chosen, "the archiver ended before the program waited for it");
        QVERIFY(app.ended());
        QVERIFY(!app.frame()->isVisible());
        QVERIFY(app.frame()->children().isEmpty());
        QVERIFY(tempIsEmpty());
        // A packet whose opening was cut short does not get onto the recent list.
        QVERIFY(app.recentFiles().isEmpty());
        QVERIFY(prompter_.shown().isEmpty());
    }

    // Start-up enters the mail folder before it opens the named packet.
    void relativeCommandLinePacketIsFoundFromTheStartFolder()
    {
        // Declared first, so the old folder comes back only after the program is destroyed, and
        // before cleanup() deletes the folder the test moved into.
        CurrentFolderGuard folder;
        fs::create_directories(path("start"));
        forge::writeZip(personalPacket(), path("start/TEST.SU1"));
        store_->set(settings::key::SaveLast, 0);
        // Done before the program is created, so that start/ is the folder from which the bare
        // name has to be resolved.
        QVERIFY(QDir::setCurrent(QString::fromStdString(path("start").string())));
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({QStringLiteral("TEST.SU1")}));
        QVERIFY2(prompter_.shown().isEmpty(), qPrintable(prompter_.shown().join('|')));
        QCOMPARE(app.frame()->children().size(), 1);
        // The current folder is now mail/, where no TEST.SU1 exists. The recent list therefore
        // holds the full path, which stays valid after the change of folder.
        QCOMPARE(QDir::currentPath(), QString::fromStdString(path("mail").string()));
        QCOMPARE(app.recentFiles(), QStringList{QString::fromStdString(path("start/TEST.SU1").string())});
        app.frame()->close();
        QTRY_VERIFY(app.frame()->children().isEmpty());
    }

    // The test below runs once for each row, with the break in the middle of the file name.
    void packetNameWithALineBreakStaysOffTheRecentList_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("line feed") << QByteArray("mail/TE\nST.SU1");
        QTest::newRow("carriage return") << QByteArray("mail/TE\rST.SU1");
    }

    // The settings file keeps one line per value: the name was cut at the
    // break and the list named a file that does not exist.
    void packetNameWithALineBreakStaysOffTheRecentList()
    {
        QFETCH(QByteArray, name);
        const fs::path packet = path(name.constData());
        forge::writeZip(personalPacket(), packet);
        store_->set(settings::key::SaveLast, 0);
        // An older entry is put in first, to show that the refused name neither replaces it nor
        // pushes it down to File2.
        store_->writeString("Recent File List", "File1", "/old/HOME.SU1");
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({}));
        // The packet itself still opens; only its entry in the recent list is left out. Both the
        // list in the program and the stored keys are checked.
        QVERIFY(app.openPacket(QString::fromStdString(packet.string())));
        QCOMPARE(app.frame()->children().size(), 1);
        QCOMPARE(app.recentFiles(), QStringList{QStringLiteral("/old/HOME.SU1")});
        QCOMPARE(store_->readString("Recent File List", "File1"), std::string("/old/HOME.SU1"));
        QVERIFY(!store_->hasKey("Recent File List", "File2"));
        app.frame()->close();
        QTRY_VERIFY(app.frame()->children().isEmpty());
        QVERIFY(tempIsEmpty());
    }
};

// Makes the main function with a QApplication. The class is declared in a .cpp file, so its moc
// output has to be included here for Qt Test to find the private slots.
QTEST_MAIN(ReadPathTest)
#include "read_path_test.moc"
