// The application shell: start-up, the main frame's placement and bars,
// dropped files, the packet file dialogs, routing and the template dialogs.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/packet_dialogs.h"
#include "app/tarvelo_app.h"
#include "bluewave/packet_files.h"
#include "chrome/main_frame.h"
#include "chrome/main_tool_bar.h"
#include "chrome/tool_box.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "framework/template_dialog.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/qt_prompter.h"
#include "qt_scripted_prompter.h"
#include "settings/keys.h"
#include "settings/settings.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;

namespace {

// Runs f on the next modal window once it is up.
void whenModal(std::function<void(QWidget*)> f)
{
    // A modal dialog holds its caller until it closes, so the test has to arm this before the call
    // that opens the dialog. The timer then fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer stops before f runs, since f may open or wait for another window and must
            // not be called a second time. It is deleted later because its own signal is still
            // being delivered.
            timer->stop();
            timer->deleteLater();
            f(modal);
        }
    });
    timer->start();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The parent directories are made first, so a test can name a nested path at once. The stream
    // is a temporary, so the file is flushed and closed at the end of its statement.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Each test gets its own temporary directory and settings store from init(), and dialogs ask their
// questions through a scripted prompter that records the text and gives prepared answers. Tests
// build the application or a single dialog on that store, drive it and then compare settings,
// files and recorded questions. Tests that write settings call settled() first, so that start-up
// goes past the welcome.
class AppTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::Store> store_;
    QtScriptedPrompter prompter_;
    platform::NoYield yield_;

    fs::path path(const char* relative) const { return fs::path(dir_->path().toStdString()) / relative; }
    settings::Store& store() { return *store_; }
    // Writes the paths a configured user would have. The Tarvelo Directory entry may be empty: its
    // presence is enough for start-up to treat the program as set up.
    void settled(bool withTarveloDirectory = true)
    {
        store().set(settings::key::DefaultMailPath, path("mail").string() + "/");
        store().set(settings::key::ReplyPath, path("reply").string() + "/");
        store().set(settings::key::TempDir, path("temp").string());
        if (withTarveloDirectory)
            store().writeString("Paths", "Tarvelo Directory", "");
    }

private slots:
    void initTestCase()
    {
        // TQUZ_DIR comes from the build and holds the tquz archiver that one of the tests runs.
        platform::setOwnProgramDirectory(TQUZ_DIR);
    }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // Both variables are set before the store or an application exists, so that configuration
        // and temporary files land in the test's directory and not in the user's.
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
        qputenv("TEMP", (dir_->path() + QStringLiteral("/temp")).toUtf8());
        for (const char* sub : {"mail", "reply", "temp"})
            fs::create_directories(path(sub));
        store_ = std::make_unique<settings::Store>(platform::ProfileFile(path("cfg/TARVELO.INI")));
        prompter_.clear();
        // Some tests open a dialog without an application object. Their questions reach the
        // scripted prompter through this global setting.
        gui::setPrompter(&prompter_);
    }

    void cleanup()
    {
        // A modal window left open here would be picked up by the next test's whenModal.
        QVERIFY(!QApplication::activeModalWidget());
        // The store goes before the directory that holds its file.
        store_.reset();
        dir_.reset();
    }

    void startUpWelcomesOnlyTheFirstRun_data()
    {
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<bool>("welcomed");
        QTest::newRow("no settings file") << false << true;
        QTest::newRow("Tarvelo Directory present, empty") << true << false;
    }

    void startUpWelcomesOnlyTheFirstRun()
    {
        QFETCH(bool, settingsFile);
        QFETCH(bool, welcomed);
        if (settingsFile)
            settled();
        QStringList seen;
        // Armed just for the first run, and before initInstance, which does not return until the
        // welcome and the setup dialog are closed.
        if (welcomed)
            whenModal([&seen](QWidget* w) {
                auto* d = qobject_cast<gui::TemplateDialog*>(w);
                seen << w->windowTitle() << d->controlText(1000) << d->controlText(1002);
                // Accepting closes the welcome, so the watcher armed next finds the setup dialog
                // and not this one again.
                d->accept();
                // Setup follows the welcome.
                whenModal([&seen](QWidget* setup) {
                    seen << setup->windowTitle();
                    qobject_cast<QDialog*>(setup)->reject();
                });
            });
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        QCOMPARE(seen.isEmpty(), !welcomed);
        if (welcomed) {
            // value() gives an empty string for an index that is not there, so a dialog that never
            // came up fails the comparison instead of stopping the program.
            QCOMPARE(seen.value(0), QStringLiteral("Tarvelo"));
            QCOMPARE(seen.value(1), QStringLiteral("Welcome To Tarvelo"));
            QVERIFY(seen.value(2).startsWith(QStringLiteral("(If you make an error")));
            QCOMPARE(seen.value(3), QStringLiteral("Setup"));
        }
        // The frame comes up at the default place, the bars all shown.
        QCOMPARE(app.frame()->frameGeometry().topLeft(), QPoint(0, 22));
        QVERIFY(!app.frame()->toolBar()->isHidden());
        QVERIFY(app.frame()->toolBox()->isVisible());
        // The default of -1 tells a missing entry from a stored number: start-up must have written
        // both button counts itself.
        QCOMPARE(store().readInt("ToolBar", "NumButtons", -1), 30);
        QCOMPARE(store().readInt("ToolBox", "NumButtons", -1), 23);
        app.frame()->close();
    }

    void startUpRecoversAndSweeps()
    {
        settled();
        // Two reply directories are left in the temp directory, as after a run that ended without
        // saving. They must lead to one question that names both boards.
        writeFile(path("temp/HOME.rpy/HOME.Upl"), std::string(256, '\0'));
        writeFile(path("temp/WORK.rpy/WORK.Upl"), std::string(256, '\0'));
        fs::create_directories(path("temp/TQ123456"));
        // The answer has to be queued before initInstance, which asks during start-up. No means
        // that the replies are discarded, so the directories must be gone afterwards.
        prompter_.answerNext(platform::Answer::No);
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        QCOMPARE(prompter_.shown().value(0),
                 QStringLiteral("Unsaved Replies from HOME and WORK are in your temp directory.\r\n"
                                "Do you want to save these replies ?"));
        QVERIFY(!fs::exists(path("temp/HOME.rpy")));
        // The leftover work directory is swept as well, although the question does not mention it.
        QVERIFY(!fs::exists(path("temp/TQ123456")));
        app.frame()->close();
    }

    void commandLinePacket_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("runsOn");
        QTest::addColumn<QString>("message");
        // The two failures end differently: a packet that is not there gives a message and the
        // program carries on, while one that cannot be recognised makes initInstance return false.
        QTest::newRow("missing") << "mail/none.su1" << QByteArray() << true << "none.su1 Not Found";
        QTest::newRow("unknown compression") << "mail/junk.su1" << QByteArray("junkjunk") << false
                                             << "Unknown Compression Type";
    }

    void commandLinePacket()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, runsOn);
        QFETCH(QString, message);
        settled();
        const fs::path packet = path(file.toUtf8().constData());
        // Empty bytes stand for a file that does not exist, so nothing is written for that row.
        if (!bytes.isEmpty())
            writeFile(packet, bytes.toStdString());
        gui::CTarveloApp app(store(), prompter_, yield_);
        QCOMPARE(app.initInstance({QString::fromStdString(packet.string())}), runsOn);
        // Just the end of the message is compared, as the text may begin with the path of the
        // temporary directory. The failure output lists the recorded questions.
        QVERIFY2(prompter_.shown().last().endsWith(message), qPrintable(prompter_.shown().join('|')));
        app.frame()->close();
    }

    void placementIsWrittenOnlyWhenNotMaximised()
    {
        settled();
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        gui::CMainFrame* frame = app.frame();
        frame->move(30, 40);
        frame->resize(500, 300);
        frame->toolBox()->setColumns(5);
        frame->toolBox()->move(700, 100);
        // The placement is saved with the window's frame, so the outer rectangle is what has to be
        // compared. It is taken before close(), which writes the settings.
        const QRect outer = frame->frameGeometry();
        QVERIFY(frame->close());
        QCOMPARE(store().readInt("Screen", "Left", -1), outer.left());
        QCOMPARE(store().readInt("Screen", "Top", -1), outer.top());
        // QRect::right() is the last pixel inside the rectangle, while the settings hold the edge
        // after it. An outer rectangle from 30 with a width of 500 has right() = 529 and is saved
        // as 530.
        QCOMPARE(store().readInt("Screen", "Right", -1), outer.right() + 1);
        QCOMPARE(store().readInt("Screen", "Bottom", -1), outer.bottom() + 1);
        QCOMPARE(store().readInt("ToolBox", "Columns", -1), 5);
        QCOMPARE(store().readInt("ToolBox", "Left", -1), 700);

        // A restart comes back there; maximised, only the bars are recorded.
        gui::CTarveloApp again(store(), prompter_, yield_);
        // The second application reads the same store, which stands for a restart of the program.
        QVERIFY(again.initInstance({}));
        QCOMPARE(again.frame()->frameGeometry(), outer);
        QCOMPARE(again.frame()->toolBox()->columns(), 5);
        again.frame()->showMaximized();
        // Changing a bar while the frame is maximised shows that closing still writes something:
        // the status bar's entry becomes 0 while Left and Right keep the values of the earlier
        // run.
        again.frame()->execute(gui::cmd::ViewStatusBar);
        QVERIFY(again.frame()->close());
        QCOMPARE(store().readInt("Screen", "Left", -1), outer.left());
        QCOMPARE(store().readInt("Screen", "Right", -1), outer.right() + 1);
        QCOMPARE(store().readInt("Screen", "StatusBar", -1), 0);
    }

    void offScreenPlacementFallsBackToTheDefaults()
    {
        settled();
        // Just the horizontal edges are moved away. The position and size must still fall back as
        // a whole, to 640 by 378 at (0, 22).
        store().set(settings::key::ScreenLeft, 20000);
        store().set(settings::key::ScreenRight, 20500);
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        QCOMPARE(app.frame()->frameGeometry(), QRect(0, 22, 640, 378));
        app.frame()->close();
    }

    void barsFollowTheSettingsAndTheViewMenu()
    {
        settled();
        store().set(settings::key::ScreenToolBar, 0);
        store().set(settings::key::ScreenStatusBar, 0);
        // The tool box is stored differently from the other two bars: 2 stands for hidden here and
        // 1 for shown, where the others use 0 and 1.
        store().set(settings::key::ScreenToolBox, 2);
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        gui::CMainFrame* frame = app.frame();
        QVERIFY(frame->toolBar()->isHidden());
        QVERIFY(frame->statusBar()->isHidden());
        QVERIFY(!frame->toolBox()->isVisible());
        QVERIFY(!frame->query(gui::cmd::ViewToolBar).checked());
        // The two bars are switched on by command and the status bar is left alone, so the saved
        // values show that closing records the present state of each.
        QVERIFY(frame->execute(gui::cmd::ViewToolBar));
        QVERIFY(frame->execute(gui::cmd::ToolBoxToggle));
        QVERIFY(frame->query(gui::cmd::ViewToolBar).checked());
        QVERIFY(frame->query(gui::cmd::ToolBoxToggle).checked());
        QVERIFY(frame->toolBox()->isVisible());
        QVERIFY(frame->close());
        QCOMPARE(store().readInt("Screen", "ToolBar", -1), 1);
        // Still 0, because no command touched the status bar.
        QCOMPARE(store().readInt("Screen", "StatusBar", -1), 0);
        QCOMPARE(store().readInt("Screen", "ToolBox", -1), 1);
    }

    void commandsRouteAndAnswerUpdates()
    {
        settled();
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        gui::CMainFrame* frame = app.frame();
        QVERIFY(frame->query(gui::cmd::FileOpen).enabled());
        QVERIFY(!frame->query(50011).enabled());    // a Read Window's command
        QVERIFY(frame->query(gui::cmd::Setup).enabled());
        QVERIFY(frame->query(gui::cmd::ToolBarTools).enabled());
        // Without a Read Window nobody takes the command, so execute reports false, in line with
        // the disabled state above.
        QVERIFY(!frame->execute(50011));
        frame->showPrompt(50050);
        QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("Define Custom Accelerator Keys"));
        // An id of 0 brings back the idle text.
        frame->showPrompt(0);
        QCOMPARE(frame->statusBar()->currentMessage(), QStringLiteral("For Help, press F1"));
        QVERIFY(frame->execute(gui::cmd::HelpIndex));
        // The page is checked as well as the window, since a help window could be visible without
        // having loaded the index.
        QCOMPARE(app.helpWindow()->currentPage(), QStringLiteral("index.html"));
        QVERIFY(app.helpWindow()->isVisible());
        // Exit ends the program: a help window left open kept it running.
        QVERIFY(frame->execute(gui::cmd::Exit));
        QVERIFY(!frame->isVisible());
        // Exit must hide the help window too, because Qt keeps its event loop running while a
        // top-level window is still visible.
        QVERIFY(!app.helpWindow()->isVisible());
    }

    void everyCommandHasAPromptAndMenuCommandsAName()
    {
        const auto& res = gui::Resources::instance();
        for (const auto& def : res.commands()) {
            QVERIFY2(!def.prompt.isEmpty(), qPrintable(QString::number(def.id)));
            // A command's name is stored under its id less 10000: command 50000 finds "Message
            // Export" at 40000. The entries for recent files are left out, so they need a prompt
            // but no name string.
            if (def.id < gui::cmd::RecentFirst || def.id > gui::cmd::RecentLast)
                QVERIFY2(res.hasString(def.id - 10000), qPrintable(QString::number(def.id)));
        }
        QCOMPARE(res.string(40000), QStringLiteral("Message Export"));
        QCOMPARE(res.string(47602), QStringLiteral("Close Active Window"));
        QCOMPARE(res.string(49392), QStringLiteral("Hide/View Tool bar"));
        // The menus are checked just for having content, not for their entries.
        for (int menu : {107, 106, 109})
            QVERIFY(!res.menu(menu).isEmpty());
    }

    void aboutShowsTheVersion()
    {
        settled();
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        QStringList seen;
        // about() returns after its dialog closes, so the texts are collected while it is up and
        // compared afterwards.
        whenModal([&seen](QWidget* w) {
            auto* d = qobject_cast<gui::TemplateDialog*>(w);
            seen << w->windowTitle() << d->controlText(1000) << d->controlText(1001);
            d->accept();
        });
        app.about();
        QCOMPARE(seen.value(0), QStringLiteral("About TARVELO"));
        QCOMPARE(seen.value(1), QStringLiteral("Tarvelo Version 1.20"));
        // The date changes with the build, so the test stops at the fixed words before it.
        QVERIFY(seen.value(2).startsWith(QStringLiteral("Build Date ")));
        app.frame()->close();
    }

    void droppedFilesStopAtTheFirstFailure()
    {
        settled();
        // The frame is used without an application, which lets the test put its own function in
        // place of opening packets. The paths need not exist, because that function looks at
        // nothing but the name.
        gui::CMainFrame frame(store());
        frame.createBars();
        QStringList tried;
        // Returning false for bad.su1 has to end the run: three.su1 comes after it and must not be
        // tried, while one.su1 before it was.
        frame.setOpenFile([&tried](const QString& file) {
            tried << QFileInfo(file).fileName();
            return !file.endsWith(QStringLiteral("bad.su1"));
        });
        frame.openDroppedFiles({QStringLiteral("/m/one.su1"), QStringLiteral("/m/bad.su1"),
                                QStringLiteral("/m/three.su1")});
        QCOMPARE(tried, (QStringList{QStringLiteral("one.su1"), QStringLiteral("bad.su1")}));
    }

    void droppedPacketThatCannotBeUnpackedOpensNothing()
    {
        settled();
        writeFile(path("mail/junk.su1"), "junkjunk");
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        // One file exists but is no known archive, the other does not exist. Both calls must
        // return false, and the two messages must come in that order with nothing in between.
        QVERIFY(!app.openPacket(QString::fromStdString(path("mail/junk.su1").string())));
        QVERIFY(!app.openPacket(QString::fromStdString(path("mail/none.su1").string())));
        QCOMPARE(prompter_.shown(), (QStringList{QStringLiteral("Unknown Compression Type"),
                                                 QStringLiteral("File Not Found")}));
        // Neither failed packet may leave an entry in the frame's children().
        QVERIFY(app.frame()->children().isEmpty());
        app.frame()->close();
    }

    void aRunningArchiverShowsItselfAndStops_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("onCommandLine");
        QTest::newRow("Cancel button, File Open") << false << false;
        QTest::newRow("Escape, File Open") << true << false;
        // stopping the start-up packet opens nothing but keeps the program
        QTest::newRow("Cancel button, command line") << false << true;
    }

    // A packet whose archiver hangs: the pointer is busy, the status line
    // names the archiver, and the user stops it; nothing opens, nothing changes.
    void aRunningArchiverShowsItselfAndStops()
    {
        QFETCH(bool, byEscape);
        QFETCH(bool, onCommandLine);
        settled();
        writeFile(path("src/TESTBW.INF"), "header");
        const fs::path packet = path("mail/TESTBW.SU1");
        // The packing is only preparation, so it runs with a yield that does nothing. The
        // application below gets a separate one.
        platform::NoYield quiet;
        // The packet is a real archive made by tquz, so its compression type is recognised and the
        // program gets as far as starting the unpacker. With made-up bytes it would stop at
        // "Unknown Compression Type".
        const auto packed = platform::runAndWait(
            {std::string(TQUZ_DIR) + "/tquz", packet.string(), path("src").string() + "/*.*", "-c"},
            quiet);
        QVERIFY(packed.started() && packed.exitStatus == 0);
        const std::string bytes = readBytes(packet);
        const fs::path hang = path("bin/slowzip");
        // The shell starts a sleeping child and waits for it. Left alone this takes 60 seconds,
        // which is longer than the time limit checked below.
        writeFile(hang, "#!/bin/sh\nsleep 60 &\nwait\n");
        fs::permissions(hang, fs::perms::owner_all);
        // The settings name the unpacker, so this puts the hanging script in place of the real
        // one. The packet and the target directory go in at %f and %d.
        store().set(settings::key::OpenZip, hang.string() + " %f %d");

        // This yield keeps Qt's events flowing while the program runs. Without that neither the
        // watching timer nor the Cancel button could act.
        gui::QtYield yield;
        gui::CTarveloApp app(store(), prompter_, yield);
        QString shownWhileRunning;
        bool busyWhileRunning = false;
        QTimer watch;
        watch.setInterval(20);
        // The timer starts before initInstance, so the frame may not exist yet; in the command
        // line row it is created during that same call. The function returns and tries again until
        // the program runs and the button shows.
        connect(&watch, &QTimer::timeout, [&] {
            gui::CMainFrame* frame = app.frame();
            auto* cancel = frame ? frame->findChild<QPushButton*>(QStringLiteral("CancelRunningProgram"))
                                 : nullptr;
            if (!yield.programRunning() || !cancel || cancel->isHidden())
                return;
            // Stopped before the click, so that the program is cancelled once. The status text and
            // the pointer are saved first because both are reset when the run ends.
            watch.stop();
            shownWhileRunning = frame->statusBar()->currentMessage();
            busyWhileRunning = QApplication::overrideCursor() &&
                               QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            if (byEscape)
                QTest::keyClick(frame, Qt::Key_Escape);
            else
                cancel->click();
        });
        watch.start();
        const auto before = std::chrono::steady_clock::now();
        const QString packetText = QString::fromStdString(packet.string());
        if (onCommandLine) {
            // On the command line the stopped packet does not stop the program, so initInstance
            // returns true. From File Open the same stop makes openPacket return false.
            QVERIFY(app.initInstance({packetText}));
        } else {
            QVERIFY(app.initInstance({}));
            QVERIFY(!app.openPacket(packetText));
        }

        // Below the script's 60 seconds, so passing means the run was cut short and did not end by
        // itself.
        QVERIFY(std::chrono::steady_clock::now() - before < std::chrono::seconds(30));
        QVERIFY2(shownWhileRunning.contains(QStringLiteral("Running slowzip")),
                 qPrintable(shownWhileRunning));
        QVERIFY(busyWhileRunning);
        // No override cursor may remain; one left on Qt's stack would keep the pointer busy in the
        // whole program.
        QVERIFY(!QApplication::overrideCursor());
        gui::CMainFrame* frame = app.frame();
        QVERIFY(frame->findChild<QPushButton*>(QStringLiteral("CancelRunningProgram"))->isHidden());
        QVERIFY(!frame->statusBar()->currentMessage().contains(QStringLiteral("slowzip")));
        // The user asked for the stop, so it is not reported as an error.
        QVERIFY(prompter_.shown().isEmpty());
        QVERIFY(frame->children().isEmpty());
        // The packet must be byte for byte what tquz wrote.
        QCOMPARE(readBytes(packet), bytes);
        // An iterator that equals the end iterator means an empty directory: the work directory
        // for unpacking has been removed.
        QCOMPARE(fs::directory_iterator(path("temp")) == fs::directory_iterator(), true);
        frame->close();
    }

    void packetDialogsPreselectTheFilter_data()
    {
        QTest::addColumn<int>("defaultPacket");
        QTest::addColumn<QString>("filter");
        QTest::newRow("absent") << -1 << "Qwk (*.qw?)";
        QTest::newRow("0") << 0 << "Blue Wave (*.su? *.mo? *.tu? *.we? *.th? *.fr? *.sa?)";
    }

    void packetDialogsPreselectTheFilter()
    {
        QFETCH(int, defaultPacket);
        QFETCH(QString, filter);
        settled();
        // The row with -1 leaves the setting out, to show which filter is chosen when nothing is
        // stored.
        if (defaultPacket >= 0)
            store().writeInt("Settings", "DefaultPacket", defaultPacket);
        gui::COpenPacketDialog open(store());
        QCOMPARE(open.selectedNameFilter(), filter);
        // The folders are compared as QDir objects because the stored path ends in a slash, which
        // a plain comparison of strings would count as a difference.
        QCOMPARE(QDir(open.currentFolder()), QDir(QString::fromStdString(path("mail").string())));
        QCOMPARE(gui::packetFilters().size(), 4);
    }

    void openDialogDeletesTheNamedFileAfterAsking()
    {
        settled();
        writeFile(path("mail/home.su1"), "x");
        writeFile(path("mail/work.su1"), "y");
        gui::COpenPacketDialog open(store());
        // The box holds a bare name. The question below shows that it is completed with the
        // dialog's folder before anything is deleted.
        open.fileNameBox()->setText(QStringLiteral("home.su1"));
        open.deleteButton()->click(); // unanswered: No
        QVERIFY(fs::exists(path("mail/home.su1")));
        QCOMPARE(prompter_.shown().value(0),
                 QStringLiteral("Delete ") + QString::fromStdString(path("mail/home.su1").string()));
        // The same button is pressed again, this time with Yes waiting. The second file was never
        // named and must survive.
        prompter_.answerNext(platform::Answer::Yes);
        open.deleteButton()->click();
        QVERIFY(!fs::exists(path("mail/home.su1")));
        QVERIFY(fs::exists(path("mail/work.su1")));
    }

    void renameOntoAnExistingNameIsRefused()
    {
        settled();
        writeFile(path("mail/home.su1"), "1");
        writeFile(path("mail/home.su2"), "2");
        const QString from = QString::fromStdString(path("mail/home.su1").string());
        gui::CRenameDialog rename(from);
        QCOMPARE(rename.controlText(1153), from);
        rename.setControlText(1152, QString::fromStdString(path("mail/home.su2").string()));
        // Control 1 is the OK button, following the Windows numbering of dialog controls.
        rename.control<QPushButton>(1)->click();
        QCOMPARE(prompter_.shown().value(0), QStringLiteral("File Name Already Exists"));
        // A QDialog that has not been accepted reports 0, which equals Rejected. So this shows
        // that OK was refused, and the same dialog can be used again below with a free name.
        QCOMPARE(rename.result(), int(QDialog::Rejected));
        rename.setControlText(1152, QString::fromStdString(path("mail/home.su3").string()));
        rename.control<QPushButton>(1)->click();
        QCOMPARE(rename.result(), int(QDialog::Accepted));
        QCOMPARE(rename.newName(), QString::fromStdString(path("mail/home.su3").string()));
    }

    void renameFromTheOpenDialogRenamesAndFillsTheNameBox()
    {
        settled();
        // The space in the name checks that it is handled as one name on its way through both
        // dialogs.
        writeFile(path("mail/my home.su1"), "1");
        gui::COpenPacketDialog open(store());
        open.fileNameBox()->setText(QStringLiteral("my home.su1"));
        // The rename dialog is modal and opens inside the click, so the function that fills it in
        // has to be waiting beforehand.
        whenModal([this](QWidget* w) {
            auto* d = qobject_cast<gui::CRenameDialog*>(w);
            d->setControlText(1152, QString::fromStdString(path("mail/my home.su2").string()));
            d->control<QPushButton>(1)->click();
        });
        open.renameButton()->click();
        QVERIFY(fs::exists(path("mail/my home.su2")));
        QVERIFY(!fs::exists(path("mail/my home.su1")));
        // The dialog was given a full path, but the box gets the bare new name back.
        QCOMPARE(open.fileNameBox()->text(), QStringLiteral("my home.su2"));
    }

    void deletePacketsRemovesAllChosenAfterOneQuestion()
    {
        settled();
        // The three files to delete have different packet types and one has a space in its name;
        // the fourth shows that nothing beyond the chosen ones is removed.
        for (const char* name : {"mail/a b.su1", "mail/c.qwk", "mail/d.fr1", "mail/keep.su1"})
            writeFile(path(name), "x");
        gui::CTarveloApp app(store(), prompter_, yield_);
        QVERIFY(app.initInstance({}));
        QString title;
        whenModal([&title](QWidget* w) {
            title = w->windowTitle();
            // The slot is called by name, so the function needs no knowledge of the dialog's
            // class.
            QMetaObject::invokeMethod(w, "reject");
        });
        app.deletePackets();
        QCOMPARE(title, QStringLiteral("Delete Packets"));
        // Leaving the dialog without a choice must not lead to the question.
        QVERIFY(prompter_.shown().isEmpty());

        const auto full = [this](const char* name) { return QString::fromStdString(path(name).string()); };
        prompter_.answerNext(platform::Answer::Yes);
        // The chosen names are passed in directly, past the file dialog. One prepared answer
        // serves three files, which shows that the question is asked once for the whole selection.
        app.deletePacketFiles({full("mail/a b.su1"), full("mail/c.qwk"), full("mail/d.fr1")});
        QCOMPARE(prompter_.shown(), QStringList{QStringLiteral("Delete Selected Packets ?")});
        QVERIFY(!fs::exists(path("mail/a b.su1")));
        QVERIFY(!fs::exists(path("mail/c.qwk")));
        QVERIFY(!fs::exists(path("mail/d.fr1")));
        QVERIFY(fs::exists(path("mail/keep.su1")));

        prompter_.clear();
        // With no answer prepared the prompter says No. The missing file is then not noticed, so
        // the question stays the only message.
        app.deletePacketFiles({full("mail/gone.su1"), full("mail/keep.su1")});
        QCOMPARE(prompter_.shown(), (QStringList{QStringLiteral("Delete Selected Packets ?")}));
        prompter_.answerNext(platform::Answer::Yes);
        // With Yes the missing file comes first and fails. The deletion stops there, so keep.su1,
        // though chosen too, is still on disk.
        app.deletePacketFiles({full("mail/gone.su1"), full("mail/keep.su1")});
        QCOMPARE(prompter_.shown().last(),
                 QStringLiteral("Command failed.\r\nCannot Delete ") + full("mail/gone.su1"));
        QVERIFY(fs::exists(path("mail/keep.su1")));
        app.frame()->close();
    }

    void newPacketDialogListsBoardsBySystemName()
    {
        settled();
        // The ids and the names sort in opposite ways: ABC comes before ZED, but its name Zulu
        // comes after Alpha. A list sorted by file name would therefore fail.
        for (auto [id, name] : {std::pair{"ZED", "Alpha"}, std::pair{"ABC", "Zulu"}}) {
            bluewave::InfHeader header;
            header.setSystemName(name);
            QVERIFY(bluewave::writeInf(path("mail") / (std::string(id) + ".Inf"), header, {}));
        }
        gui::CNewPacketDialog dialog(store());
        auto* list = dialog.control<QListWidget>(2438);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Alpha"));
        // Pressing OK with no row selected must leave chosen() empty.
        dialog.control<QPushButton>(1)->click();
        QVERIFY(!dialog.chosen()); // nothing selected
        list->setCurrentRow(1);
        dialog.control<QPushButton>(1)->click();
        // The result holds the system name and the file name with a tab between them, so code that
        // takes it apart depends on this form.
        QCOMPARE(QString::fromStdString(*dialog.chosen()), QStringLiteral("Zulu\tABC.Inf"));
    }

    void editBoxesRefuseTooLongTexts()
    {
        gui::CRenameDialog dialog(QStringLiteral("abcdef"));
        // The dialog is shown because the test also looks at which control has the focus.
        dialog.show();
        QString value;
        // The text has six characters, so a limit of 5 is exceeded by one and a limit of 6 is just
        // met. On failure the user is told and the focus goes to the box at fault; on success the
        // text is copied into value.
        QVERIFY(!dialog.exchangeText(1153, value, 5));
        QCOMPARE(prompter_.shown().value(0), QStringLiteral("Please enter no more than 5 characters."));
        QCOMPARE(dialog.focusWidget(), dialog.control(1153));
        QVERIFY(dialog.exchangeText(1153, value, 6));
        QCOMPARE(value, QStringLiteral("abcdef"));
    }

    void toolBoxReshapesToWholeButtons()
    {
        settled();
        gui::CMainFrame frame(store());
        frame.createBars();
        gui::CToolBox* box = frame.toolBox();
        QCOMPARE(int(box->buttons().size()), 23);
        // Two columns is the width used when the settings hold none.
        QCOMPARE(box->columns(), 2);
        box->setColumns(5);
        // 23 buttons in 5 columns need 5 rows, since 4 rows hold only 20. That makes 25 cells, of
        // which 23 and 24 stay empty.
        QCOMPARE(box->rows(), 5);
        QCOMPARE(box->buttonAt(box->buttonRect(22).center()), 22);
        // buttonRect still gives a place for cell 24, but buttonAt must answer -1 there, as no
        // button fills it.
        QCOMPARE(box->buttonAt(box->buttonRect(24).center()), -1);
        // Together these two let the tool box appear and be clicked without taking the keyboard
        // focus from the window being worked in.
        QVERIFY(box->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(box->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Asks Qt to assume 96 dpi instead of the screen's own resolution, since the tests compare
    // fixed pixel positions.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    AppTest test;
    // qExec returns the number of failed tests, so the process ends with 0 when they pass.
    return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
