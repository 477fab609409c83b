// The Setup dialog on a settings file of the test's own: what it shows,
// what Ok writes or refuses, Cancel, and the Edit buttons.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "app/setup_dialog.h"
#include "framework/message_box.h"
#include "platform/profile.h"
#include "qt_scripted_prompter.h"
#include "settings/keys.h"
#include "settings/settings.h"

using namespace tarvelo;
using gui::CSetupDialog;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;

namespace {

// Names one settings entry. Nothing is copied, so both pointers must outlive the table; string
// literals do. The key pointer also serves as the failure text of QVERIFY2 in the test that walks
// the table.
struct Key {
    const char* section;
    const char* key;
};

// Every key Ok writes.
const Key kAllKeys[] = {
    {"Settings", "DefaultSort"}, {"Settings", "JumpAreas"}, {"Settings", "ShowAllAreas"},
    {"Settings", "SaveLast"}, {"Settings", "DefaultPacket"}, {"Settings", "AskSaveReply"},
    {"Settings", "Reply Handling"}, {"Settings", "Wrap Areas"}, {"Settings", "IgnoreAllCaps"},
    {"Settings", "DeleteOnClose"}, {"Paths", "DefaultMailPath"}, {"Paths", "ReplyPath"},
    {"Paths", "ExportMsgPath"}, {"Paths", "SpellDict"}, {"Paths", "Tarvelo Directory"},
    {"Paths", "Temp Dir"}, {"Packers", "OpenArj"}, {"Packers", "OpenLzh"}, {"Packers", "OpenZip"},
    {"Packers", "CloseArj"}, {"Packers", "CloseLzh"}, {"Packers", "CloseZip"},
    {"Pick Lists", "MsgToPickList"}, {"Pick Lists", "TagLineFile"}, {"Pick Lists", "SubjPickList"},
    {"Sounds", "Personal Mail"}, {"Sounds", "Enable Sound"}, {"Paths", "Ansi Viewer"},
    {"Pick Lists", "Editor"}, {"Settings", "QuoteHeader"}, {"Settings", "QuotePrefix"},
    {"Settings", "Signature"}, {"Settings", "AutoSign"}, {"Pick Lists", "FromFilter"},
    {"Pick Lists", "ToFilter"}, {"Pick Lists", "SubjectFilter"}};

// Reads in binary so that comparing the file before and after a step is a comparison of bytes,
// with no newline translation in between. A file that cannot be opened gives an empty string and
// no error.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Each test starts from a directory, a store and a prompter that init() has just renewed. The
// usual path is to write settings into the store, make the dialog with opened(), work its controls
// by their numbers, and then look at the store or at the raw bytes of the settings file.
class SetupDialogTest : public QObject {
    Q_OBJECT

private:
    // Declared before the store, so that the directory would also outlive the store if the members
    // were destroyed without cleanup().
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<settings::Store> store_;
    // Receives the texts the dialog would put in a message box. Its address is handed to the gui
    // layer in init() and taken back in cleanup(), and shown() returns the texts in a list the
    // tests compare.
    QtScriptedPrompter prompter_;

    // Resolves a name inside the temporary directory. It dereferences dir_, so it may be called
    // only between init() and cleanup().
    fs::path path(const char* relative) const { return fs::path(dir_->path().toStdString()) / relative; }
    fs::path iniPath() const { return path("TARVELO.INI"); }
    settings::Store& store() { return *store_; }

    // Settings a test wants to see in the controls have to be written to the store before this
    // call, because the returned dialog has already been prepared.
    std::unique_ptr<CSetupDialog> opened()
    {
        auto dialog = std::make_unique<CSetupDialog>(store());
        // QVERIFY leaves its function with a plain return, which does not compile where a value
        // must be returned, so the check sits in a lambda returning void. On failure only the
        // lambda is left: the test is marked as failed, but the dialog is still returned and the
        // caller goes on.
        [&] { QVERIFY(dialog->prepare()); }();
        return dialog;
    }

private slots:
    // Qt Test calls this before every test function, and for a data-driven one before every row,
    // so no row sees the settings of another. The directory has to come first, since iniPath() is
    // built from it.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<settings::Store>(platform::ProfileFile(iniPath()));
        prompter_.clear();
        gui::setPrompter(&prompter_);
    }

    // Runs after every test function or row, also after a failed one. The store goes before the
    // directory in which its file lives.
    void cleanup()
    {
        gui::setPrompter(nullptr);
        store_.reset();
        dir_.reset();
    }

    void opensOnTheSetupPageWithEveryPage()
    {
        auto dialog = opened();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Setup"));
        QCOMPARE(dialog->pageCount(), 6);
        const QStringList titles{"Setup", "Files", "Paths", "Replies", "Filters", "Packers"};
        // Titles are compared by position, so a page that is moved fails here as well as one that
        // is renamed.
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(dialog->pageTitle(i), titles.at(i));
        QCOMPARE(dialog->currentPage(), 0);
        QVERIFY(prompter_.shown().isEmpty());
    }

    // Nothing is written beforehand, so the controls show what the dialog falls back on. Ok must
    // then store those values although no control was touched.
    void freshFileShowsTheDefaultsAndOkWritesEveryKey()
    {
        qputenv("TEMP", path("tmp").string().c_str());
        auto dialog = opened();
        auto* types = dialog->control<QComboBox>(CSetupDialog::kPacketType);
        QCOMPARE(types->count(), 4);
        QCOMPARE(types->currentText(), QStringLiteral("Blue Wave"));
        QVERIFY(dialog->isChecked(2418));  // JumpAreas 1
        QVERIFY(!dialog->isChecked(2460));
        QVERIFY(dialog->isChecked(2462));  // DefaultSort 0
        QVERIFY(dialog->isChecked(2598));  // SaveLast 2: Ask
        QVERIFY(dialog->isChecked(2562));  // DeleteOnClose 0: No
        QVERIFY(dialog->isChecked(2604));  // Reply Handling 2: Ask
        QCOMPARE(dialog->controlText(2447), QStringLiteral("%f%l>"));
        QCOMPARE(dialog->controlText(2517), QStringLiteral("Tquz.Exe %f %d -o"));
        // The effective temporary root is a hint, not a value.
        auto* temp = dialog->control<QLineEdit>(CSetupDialog::kTempDir);
        QCOMPARE(temp->text(), QString());
        QCOMPARE(temp->placeholderText(), QString::fromStdString(store().tempRoot()));
        QVERIFY(!temp->placeholderText().isEmpty());

        QVERIFY(dialog->accepted());
        // The key name is passed as the message, so a failure tells which entry of the table was
        // not written.
        for (const Key& k : kAllKeys)
            QVERIFY2(store().hasKey(k.section, k.key), k.key);
        // The fallback of -1 would come back for a missing key, so reading 0 proves that the value
        // was stored.
        QCOMPARE(store().readInt("Settings", "DefaultPacket", -1), 0);
        // The hint shown in the empty box must not be saved as its text. The fallback "unset"
        // tells a stored empty string from a key that is absent.
        QCOMPARE(store().readString("Paths", "Temp Dir", "unset"), std::string());
        QCOMPARE(store().readString("Settings", "QuotePrefix"), std::string("%f%l>"));
        QCOMPARE(store().readInt("Settings", "SaveLast", -1), 2);
        // The packet file dialogs read the same key with their own default.
        QCOMPARE(store().get(settings::key::DefaultPacketFileDialog), 0);
        // The environment belongs to the whole process. Left set, TEMP would still name a path
        // under a directory that cleanup() deletes.
        qunsetenv("TEMP");
    }

    void controlsEditTheirSettings()
    {
        // Radio groups store the offset from their first button. DefaultSort 2 therefore shows as
        // button 2462 + 2 = 2464, and SaveLast 1 as 2596 + 1 = 2597. DefaultPacket is the index in
        // the combo box, where 3 is the last of the four entries.
        store().writeInt("Settings", "DefaultSort", 2);
        store().writeInt("Settings", "SaveLast", 1);
        store().writeInt("Settings", "DefaultPacket", 3);
        store().writeInt("Sounds", "Enable Sound", 1);
        // Spelled TaglineFile here but TagLineFile where it is read back at the end, so the value
        // has to come through in spite of the difference in case.
        store().writeString("Pick Lists", "TaglineFile", "tags.txt");
        auto dialog = opened();
        QVERIFY(dialog->isChecked(2464)); // Message From
        QVERIFY(dialog->isChecked(2597)); // Yes
        QVERIFY(dialog->isChecked(2509));
        QCOMPARE(dialog->controlText(2478), QStringLiteral("tags.txt"));
        QCOMPARE(dialog->control<QComboBox>(CSetupDialog::kPacketType)->currentText(),
                 QStringLiteral("All Files"));

        // The same arithmetic the other way round: button 2465 must be stored as DefaultSort 3,
        // and 2603 as Reply Handling 2603 - 2602 = 1.
        dialog->setChecked(2465, true);
        dialog->setChecked(2603, true);
        dialog->setChecked(2460, true);
        dialog->control<QComboBox>(CSetupDialog::kPacketType)->setCurrentIndex(1);
        dialog->setControlText(2441, QStringLiteral("/home/me/tarvelo"));
        dialog->setControlText(2518, QStringLiteral("to.flt"));
        dialog->setControlText(2524, QStringLiteral("lha a %f %d"));
        QVERIFY(dialog->accepted());
        QCOMPARE(store().readInt("Settings", "DefaultSort", -1), 3);
        // This group was not touched after loading, so Ok has to write the loaded 1 back and not a
        // default.
        QCOMPARE(store().readInt("Settings", "SaveLast", -1), 1);
        QCOMPARE(store().readInt("Settings", "Reply Handling", -1), 1);
        QCOMPARE(store().readInt("Settings", "ShowAllAreas", -1), 1);
        QCOMPARE(store().readInt("Settings", "DefaultPacket", -1), 1);
        QCOMPARE(store().readString("Paths", "Tarvelo Directory"), std::string("/home/me/tarvelo"));
        QCOMPARE(store().readString("Pick Lists", "ToFilter"), std::string("to.flt"));
        QCOMPARE(store().readString("Packers", "CloseLzh"), std::string("lha a %f %d"));
        QCOMPARE(store().readString("Pick Lists", "TagLineFile"), std::string("tags.txt"));
    }

    // Each row holds a value that no button of its group stands for: four sort buttons cover 0 to
    // 3, so 4 selects none. DefaultPacket is shown in a combo box, which its empty button list
    // marks.
    void valuesOutOfRangeAreWrittenBackUnchanged_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("buttons");
        QTest::newRow("DefaultSort 4") << "DefaultSort" << 4 << QList<int>{2462, 2463, 2464, 2465};
        QTest::newRow("SaveLast 3") << "SaveLast" << 3 << QList<int>{2596, 2597, 2598};
        QTest::newRow("DeleteOnClose -1") << "DeleteOnClose" << -1 << QList<int>{2562, 2563, 2564};
        QTest::newRow("Reply Handling 7") << "Reply Handling" << 7 << QList<int>{2602, 2603, 2604};
        QTest::newRow("DefaultPacket 9") << "DefaultPacket" << 9 << QList<int>{};
    }

    // A value the dialog cannot show has to survive Ok. The group comes up with no button checked,
    // or the combo box with index -1, and the original number must still be in the store
    // afterwards.
    void valuesOutOfRangeAreWrittenBackUnchanged()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(QList<int>, buttons);
        store().writeInt("Settings", key.toStdString(), value);
        auto dialog = opened();
        for (int id : buttons)
            QVERIFY(!dialog->isChecked(id));
        if (buttons.isEmpty())
            QCOMPARE(dialog->control<QComboBox>(CSetupDialog::kPacketType)->currentIndex(), -1);
        QVERIFY(dialog->accepted());
        // The fallback is 100 and not the usual -1, because -1 is itself one of the values under
        // test.
        QCOMPARE(store().readInt("Settings", key.toStdString(), 100), value);
    }

    // Each row pairs a text box with the longest text it accepts. The limit also appears in the
    // expected message.
    void tooLongTextIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("tagline file") << 2478 << 76;
        QTest::newRow("Message To pick list") << 2421 << 76;
        QTest::newRow("quote prefix") << 2447 << 8;
        QTest::newRow("Tarvelo path") << 2441 << 259;
        QTest::newRow("temp directory") << 2461 << 259;
        QTest::newRow("signature") << 2449 << 259;
    }

    // Tries both sides of the limit in one dialog: for a limit of 76, a text of 77 characters is
    // refused and one of 76 is accepted. The refusal must leave the other settings unwritten too.
    void tooLongTextIsRefusedAndNothingWritten()
    {
        QFETCH(int, box);
        QFETCH(int, limit);
        store().writeString("Paths", "Tarvelo Directory", "");
        // JumpAreas is stored as 0 and its box is ticked below, so there is a second, valid change
        // pending. If Ok saved anything before refusing the long text, this change would show up
        // in the bytes of the file.
        store().writeInt("Settings", "JumpAreas", 0);
        // Taken before the dialog is made, so a write during opening would be caught as well.
        const std::string before = readBytes(iniPath());
        auto dialog = opened();
        dialog->setChecked(2418, true);
        dialog->show();
        // A widget can take the keyboard focus only in a window that is up, and the focus is
        // checked after the refusal.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        dialog->setControlText(box, QString(limit + 1, QLatin1Char('x')));
        QVERIFY(!dialog->accepted());
        QCOMPARE(prompter_.shown(),
                 QStringList{QStringLiteral("Please enter no more than %1 characters.").arg(limit)});
        QCOMPARE(readBytes(iniPath()), before);
        // The focus goes to the box, on whatever page it is.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->control(box));

        dialog->setControlText(box, QString(limit, QLatin1Char('x')));
        QVERIFY(dialog->accepted());
        QCOMPARE(store().readInt("Settings", "JumpAreas", -1), 1);
    }

    void cancelWritesNothing()
    {
        store().writeString("Paths", "Tarvelo Directory", "");
        const std::string before = readBytes(iniPath());
        auto dialog = opened();
        // Visits every page first, so the comparison at the end also covers anything that changing
        // pages might write.
        for (int page = 0; page < dialog->pageCount(); ++page)
            QVERIFY(dialog->selectPage(page, gui::CMultiDialog::kReasonTabClick));
        dialog->setControlText(2439, QStringLiteral("/elsewhere"));
        dialog->show();
        // Control 2 is the Cancel button, clicked with the mouse so that the dialog ends the way
        // it does for a user. The Rejected result confirms which way it closed.
        QTest::mouseClick(dialog->control(2), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(readBytes(iniPath()), before);
    }

    // The script prints each argument in brackets on a line of its own. A name with a blank must
    // arrive as one argument, [my tags.txt], and not as [my] and [tags.txt]. An empty box must
    // pass no argument at all, which leaves the output empty, where an empty argument would print
    // [].
    void editStartsTheStoredEditorOnTheBoxText_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("taglines, a name with a blank") << 2529 << 2478 << "my tags.txt" << "[my tags.txt]\n";
        QTest::newRow("subject filter") << 2536 << 2541 << "subj.flt" << "[subj.flt]\n";
        QTest::newRow("empty box") << 2533 << 2421 << "" << "";
    }

    void editStartsTheStoredEditorOnTheBoxText()
    {
        QFETCH(int, button);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, arguments);
        const fs::path script = path("editor.sh");
        const fs::path out = path("args.txt");
        // The script writes to a .part file and then renames it, so args.txt appears only when it
        // is complete and the wait below cannot read half of it. The stream is a temporary,
        // flushed and closed at the end of this statement, before the script is started.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '"
                              << out.string() << ".part'\nmv '" << out.string() << ".part' '"
                              << out.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        store().writeString("Pick Lists", "Editor", script.string());
        auto dialog = opened();
        // Typed but not yet saved: not the editor that starts.
        dialog->setControlText(2482, QStringLiteral("/nowhere/editor"));
        dialog->setControlText(box, text);
        // The editor is a separate process that may still be running when click() returns, so the
        // result is polled for and not read at once.
        dialog->control<QPushButton>(button)->click();
        QTRY_VERIFY(fs::exists(out));
        QCOMPARE(QString::fromStdString(readBytes(out)), arguments);
        QVERIFY(prompter_.shown().isEmpty());
    }

    // The stored path lies in the fresh test directory, where no such file was created, so the
    // start has to fail. Exactly one message is expected, and only its opening words are compared.
    void editorThatCannotStartIsReported()
    {
        store().writeString("Pick Lists", "Editor", path("missing-editor").string());
        auto dialog = opened();
        dialog->setControlText(2518, QStringLiteral("to.flt"));
        dialog->control<QPushButton>(2528)->click();
        QCOMPARE(prompter_.shown().size(), 1);
        QVERIFY(prompter_.shown().first().startsWith(QStringLiteral("WinExec Error")));
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc file has to
// be included because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SetupDialogTest)
#include "setup_dialog_test.moc"
