// The user's own keys as the program meets them: tried before the built-in
// keys on a Read Window, plain keys left to the editor in a Write Window,
// and the Options commands that change keys and bars taking effect at once.

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>

#include "app/tarvelo_app.h"
#include "chrome/accel_keys_dialog.h"
#include "chrome/child_frame.h"
#include "chrome/main_frame.h"
#include "chrome/main_tool_bar.h"
#include "chrome/tools_dialog.h"
#include "forge.h"
#include "framework/message_box.h"
#include "framework/resources.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "qt_scripted_prompter.h"
#include "settings/keys.h"
#include "settings/settings.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;

namespace {

// The smallest packet with something to read. The message's area must equal the number of the one
// area listed, "1", or the message would belong to no area.
forge::Packet onePacket()
{
    forge::Packet p;
    p.id = "TEST";
    p.login = "John Doe";
    p.board = "Test Board";
    p.areas = {{"1", "GENERAL", "General Chat"}};
    forge::Message m;
    m.area = "1";
    m.subject = "Weather";
    m.from = "Alice";
    m.to = "All";
    m.date.day = 1;
    m.text = "Text\n";
    p.messages = {m};
    return p;
}

// Runs f on the next modal window once it is up.
void whenModal(std::function<void(QWidget*)> f)
{
    // A modal dialog blocks its caller in an event loop of its own, so the code that works it has
    // to run from that loop. The timer looks every 10 ms and must be started before the command
    // that opens the dialog. It has no parent and deletes itself once it has fired on a window.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before f runs, because f may process events while the dialog is still up,
            // and another tick would then call f a second time.
            timer->stop();
            timer->deleteLater();
            f(modal);
        }
    });
    timer->start();
}

} // namespace

// Runs a whole application object on scratch settings. Keys and bars are checked from outside:
// keys are sent to the focused widget and the resulting command numbers are recorded, or a dialog
// is worked while the command that opened it is still running.
class UserKeysTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::Store> store_;
    QtScriptedPrompter prompter_;
    platform::NoYield yield_;

    fs::path path(const char* relative) const { return fs::path(dir_->path().toStdString()) / relative; }

    // Stores the bindings as a count plus Key0, Key1 and so on, in the order given, which decides
    // between duplicates. An entry is key code, modifiers and command: "116,1,50011" is Ctrl+F5
    // for command 50011. Call it before the application is started.
    void bind(std::initializer_list<const char*> keys)
    {
        store_->writeInt("User Accel Table", "NumKeys", int(keys.size()));
        int i = 0;
        for (const char* key : keys)
            store_->writeString("User Accel Table", "Key" + std::to_string(i++), key);
    }

    // Commands the keys send, taken before they run.
    static QList<int>* recordCommands(gui::CMainFrame* frame, QList<int>& sent)
    {
        // The list is held by reference, so it must live as long as the interceptor is set.
        // Returning true marks the command as taken, so it is recorded but not carried out.
        frame->setInterceptor([&sent](int id) {
            sent << id;
            return true;
        });
        return &sent;
    }

private slots:
    void initTestCase()
    {
        platform::setOwnProgramDirectory(TQUZ_DIR);
    }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // Sends anything looked up under the user's configuration directory to the scratch
        // directory, so the test neither reads nor changes real settings.
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
        for (const char* sub : {"mail", "reply", "temp"})
            fs::create_directories(path(sub));
        store_ = std::make_unique<settings::Store>(platform::ProfileFile(path("cfg/TARVELO.INI")));
        store_->set(settings::key::DefaultMailPath, path("mail").string() + "/");
        store_->set(settings::key::ReplyPath, path("reply").string() + "/");
        store_->set(settings::key::TempDir, path("temp").string());
        store_->writeString("Paths", "Tarvelo Directory", "");
        prompter_.clear();
        gui::setPrompter(&prompter_);
    }

    void cleanup()
    {
        // A dialog left open by a whenModal() callback that gave up early would otherwise be met
        // by the next test.
        QVERIFY(!QApplication::activeModalWidget());
        store_.reset();
        dir_.reset();
    }

    void userKeysComeBeforeTheBuiltInOnes()
    {
        // Ctrl+F5 and Ctrl+A twice: the earlier binding wins; plain A and F5.
        bind({"116,1,50011", "65,1,57666", "65,1,57650", "65,0,50012", "117,0,50013"});
        // F5's own command needs a viewer named to be enabled.
        store_->set(settings::key::AnsiViewer, "viewer");
        const fs::path packet = path("mail/TEST.SU1");
        forge::writeZip(onePacket(), packet);
        gui::CTarveloApp app(*store_, prompter_, yield_);
        // The packet is passed as a start argument, which brings up its Read Window without any
        // further command.
        QVERIFY(app.initInstance({QString::fromStdString(packet.string())}));
        gui::CMainFrame* frame = app.frame();
        QVERIFY(frame->activeChild());
        QVERIFY(!frame->activeChild()->isWriteWindow());
        // Plain F5 is expected to reach this command below. Checking first that it is enabled
        // keeps a disabled command from looking like a key that was not translated.
        QVERIFY(frame->query(50035).enabled());

        QList<int> sent;
        recordCommands(frame, sent);
        // There may be no focus widget, for instance when the window is not active; the keys then
        // go to the active child window.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->activeChild();
        QTest::keyClick(focus, Qt::Key_F5, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_F5);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_A);
        QTest::keyClick(focus, Qt::Key_F6);
        // Ctrl+F5 gives the user's 50011. Plain F5 has no user binding, as the modifiers differ,
        // and falls through to the built-in 50035. Ctrl+A gives 57666, the earlier of its two
        // bindings, and A and F6 give 50012 and 50013.
        QCOMPARE(sent, (QList<int>{50011, 50035, 57666, 50012, 50013}));
        // Must be removed before the next command, which has to run for real to open a Write
        // Window.
        frame->setInterceptor({});

        // In a Write Window plain A is typing; F6 and Ctrl+A still run.
        frame->execute(50009);
        QTRY_VERIFY(frame->activeChild() && frame->activeChild()->isWriteWindow());
        sent.clear();
        recordCommands(frame, sent);
        // Looked up again, because the focus has moved with the new window.
        focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->activeChild();
        QTest::keyClick(focus, Qt::Key_A);
        QTest::keyClick(focus, Qt::Key_F6);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        // Three keys were sent but only two commands arrive: the plain A was left to the editor.
        QCOMPARE(sent, (QList<int>{50013, 57666}));
        frame->setInterceptor({});
        app.frame()->close();
    }

    void optionsCommandsTakeEffectAtOnce()
    {
        gui::CTarveloApp app(*store_, prompter_, yield_);
        QVERIFY(app.initInstance({}));
        gui::CMainFrame* frame = app.frame();
        for (const int id : {gui::cmd::ToolBarTools, gui::cmd::ToolBoxTools, gui::cmd::Accelerators})
            QVERIFY(frame->query(id).enabled());

        whenModal([](QWidget* w) {
            auto* dialog = qobject_cast<gui::CToolsDlg*>(w);
            QVERIFY(dialog);
            dialog->buttonsList()->clear();
            // Row 0 is the separator line, stored as button 0. With the list cleared first, the
            // bar must end up as exactly {0}.
            dialog->menuItems()->setCurrentRow(0);
            dialog->add();
            dialog->chooseSize(202);
            QTest::mouseClick(dialog->control<QAbstractButton>(1), Qt::LeftButton);
        });
        QVERIFY(frame->execute(gui::cmd::ToolBarTools));
        // Asks the tool bar itself and not the store, so it proves that the running window took
        // over the change.
        QCOMPARE(frame->toolBar()->buttons(), std::vector<int>{0});

        whenModal([](QWidget* w) {
            auto* dialog = qobject_cast<gui::CAccelKeysDlg*>(w);
            QVERIFY(dialog);
            QListWidget* list = dialog->commandList();
            // Finds the line by its command number, so the test does not depend on the order of
            // the list.
            for (int row = 0; row < list->count(); ++row)
                if (dialog->commandAt(row) == 57666)
                    list->setCurrentRow(row);
            QTest::keyClick(dialog->keyField(), Qt::Key_F9, Qt::ControlModifier);
            dialog->assign();
            QTest::mouseClick(dialog->control<QAbstractButton>(1), Qt::LeftButton);
        });
        QVERIFY(frame->execute(gui::cmd::Accelerators));
        // F9 has code 120, four above the 116 of F5, and modifier 1 is Ctrl. The list comes from
        // the running application, which must have it without a restart.
        QCOMPARE(app.userKeys(), (std::vector<app::UserKey>{{120, 1, 57666}}));
        frame->close();
    }
};

QTEST_MAIN(UserKeysTest)
#include "user_keys_test.moc"
