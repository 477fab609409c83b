// The dialogs of writing: Net Mail Info, Carbon Copy and Tag Line.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "framework/message_box.h"
#include "gui/app/qt_scripted_prompter.h"
#include "platform/profile.h"
#include "replies/netmail.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "upload/upload_records.h"
#include "write/carbon_copy_dialog.h"
#include "write/netmail_dialog.h"
#include "write/tagline_dialog.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;
namespace attr = upload::net_attr;

namespace {

// Works the net mail, carbon copy and tag line dialogs through their control ids as a user would:
// it fills boxes, clicks buttons and compares the lists, answers, files and messages that result.
// init() gives each test a new settings store and installs prompter_ to catch messages, and
// cleanup() takes it out again. A dialog is either built and clicked directly, driven by a hook
// given to its asker, or, where the call blocks, by whenModal() set up beforehand. The temporary
// folder lasts for the whole run and only its cfg part is wiped, so tests that write files use
// different names.
constexpr int kOk = 1;
constexpr int kCancel = 2;

// Carbon Copy
constexpr int kNameBox = 2549;
constexpr int kSendList = 2550;
constexpr int kAdd = 2551;
constexpr int kChange = 2552;
// Moves the selected entries from the address list to the send list, and kToAddress moves them
// back. The two kAll buttons below move everything, whatever is selected.
constexpr int kToSend = 2553;
constexpr int kToAddress = 2554;
constexpr int kAllToSend = 2555;
constexpr int kAllToAddress = 2556;
constexpr int kDeleteSend = 2557;
constexpr int kDeleteAddress = 2558;
constexpr int kAddressList = 2561;

// Tag Line
constexpr int kTagBox = 2505;
constexpr int kPaste = 2507;
constexpr int kSearch = 2508;

void click(gui::TemplateDialog& dialog, int id)
{
    auto* button = dialog.control<QPushButton>(id);
    // Guards the click below against a null button. A failed QVERIFY2 returns from this helper
    // only; the test records the failure and goes on.
    QVERIFY2(button, qPrintable(QStringLiteral("no button %1").arg(id)));
    // click() runs the connected slots before it returns, so the caller can check the outcome at
    // once. On a disabled button it does nothing.
    button->click();
}

// Keeps the order of the rows, so comparing with a literal list also checks the sorting.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

void select(QListWidget* list, const QStringList& names)
{
    // Starts from nothing, so exactly the given names end up selected. With two names this needs a
    // list that allows multiple selection; otherwise the second would deselect the first.
    list->clearSelection();
    for (const QString& name : names) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        // Exactly one match, so a missing name or a duplicate fails here and not in a confusing
        // comparison later.
        QVERIFY2(found.size() == 1, qPrintable(name));
        found.first()->setSelected(true);
    }
}

std::string readAll(const fs::path& path)
{
    // Binary, so that CR LF arrives unchanged on every platform. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // Replaces what the file held. The temporary stream closes at the end of the statement, so the
    // bytes are written before the caller opens a dialog on them.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs f on the next modal window once it is up.
void whenModal(std::function<void(QWidget*)> f)
{
    // On the heap because this function returns long before the timer fires. It polls every 10 ms,
    // since the window only appears once the caller's blocking call has started.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before f runs: f may process events, and another tick would call it a second
            // time.
            timer->stop();
            // Deferred, because the timer is still emitting the signal this lambda handles.
            timer->deleteLater();
            f(modal);
        }
    });
    timer->start();
}

QString withoutMnemonic(QString text)
{
    // "&Add" is drawn as "Add", so the marker must not count towards the width.
    return text.remove(QLatin1Char('&'));
}

} // namespace

class WriteDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Created by init(), so it is null until the first test starts. Declared after dir_, it is
    // destroyed before the folder is.
    std::unique_ptr<settings::Store> store_;
    QtScriptedPrompter prompter_;

    fs::path path(std::string_view name) const { return fs::path(dir_.path().toStdString()) / name; }
    settings::Store& store() { return *store_; }

private slots:
    void init()
    {
        // Settings one test stored must not reach the next, so the folder goes before the new
        // store is made on the same path.
        fs::remove_all(path("cfg"));
        store_ = std::make_unique<settings::Store>(platform::ProfileFile(path("cfg/TARVELO.INI")));
        prompter_.clear();
        // The prompter is global to the dialogs. With this one installed, messages land in
        // prompter_.shown(), where the tests read them.
        gui::setPrompter(&prompter_);
    }

    void cleanup()
    {
        // The pointer refers to a member of this object, so it must not stay installed after the
        // last test.
        gui::setPrompter(nullptr);
    }

    // Every label and button shows its whole text; the lists show a
    // 35-character name (the widest a copy's To field takes) whole.
    void textsFitTheirControls_data()
    {
        QTest::addColumn<int>("dialogId");
        QTest::newRow("Net Mail Info") << 110;
        QTest::newRow("Tag Line") << 138;
        QTest::newRow("Carbon Copy") << 149;
    }
    void textsFitTheirControls()
    {
        QFETCH(int, dialogId);
        // The plain base class built from the id alone, so the layout is measured without what the
        // derived dialogs add.
        gui::TemplateDialog dialog(dialogId);
        QVERIFY(!dialog.windowTitle().isEmpty());
        const QFontMetrics fm(dialog.font());
        // A check box spends this width on its square and the gap beside it before the text
        // begins.
        const int indicator = dialog.style()->pixelMetric(QStyle::PM_IndicatorWidth)
            + dialog.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // geometry() is relative to the parent, so only direct children can be compared with
            // the dialog's own rect.
            if (w->parentWidget() != &dialog)
                continue;
            // Stays 0 for other kinds of widget: they pass the width check but must still lie
            // inside the dialog.
            int needed = 0;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                text = withoutMnemonic(label->text());
                needed = fm.horizontalAdvance(text);
            } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
                text = withoutMnemonic(box->text());
                needed = fm.horizontalAdvance(text) + indicator;
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = withoutMnemonic(button->text());
                // Leaves 8 pixels for the button's edges beside the text.
                needed = fm.horizontalAdvance(text) + 8;
            }
            QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(text));
            QVERIFY2(needed <= w->width(),
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(text).arg(needed).arg(w->width())));
        }
        const QString longName = QStringLiteral("Maximilian Bartholomew Worthington");
        // 10 + 11 + 11 letters and two spaces make 34; the "W" added below brings the name to 35.
        QCOMPARE(longName.size() + 1, 35);
        for (int listId : {kSendList, kAddressList}) {
            // Null in the dialogs that have no such list, which skips the check there.
            if (auto* list = dialog.control<QListWidget>(listId)) {
                // What is left for a row once the frame on both sides and a vertical scroll bar
                // are taken off.
                const int room = list->width() - 2 * list->frameWidth()
                    - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
                QVERIFY(fm.horizontalAdvance(longName + QLatin1Char('W')) <= room);
            }
        }
    }

    // ---- Net Mail Info ----

    void netmailFillsFromStartAndReturnsTheEditedAnswer()
    {
        // The | of the flags yields an int, and braces do not allow narrowing, hence the cast.
        const replies::NetmailInfo start{1, 2, 3, 4, std::uint16_t(attr::kCrash | attr::kHold)};
        bool ran = false;
        // The hook gets the dialog, works it and returns its result code, from which the asker
        // makes its answer.
        gui::NetmailDialogAsker asker(nullptr, [&](gui::CNetmailDialog& d) {
            ran = true;
            // QCOMPARE and QVERIFY contain a bare return, which would not compile in a lambda that
            // returns int. The inner lambda takes it, and after a failed check the OK click below
            // still happens.
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("Net Mail Info"));
                QCOMPARE(d.controlText(2430), QStringLiteral("1"));
                QCOMPARE(d.controlText(2427), QStringLiteral("2"));
                QCOMPARE(d.controlText(2428), QStringLiteral("3"));
                QCOMPARE(d.controlText(2429), QStringLiteral("4"));
                QVERIFY(d.isChecked(2432));
                QVERIFY(d.isChecked(2435));
                QVERIFY(!d.isChecked(2431));
                d.setControlText(2430, QStringLiteral("2"));
                // 65535 is the largest number accepted and the 0 given to the point below the
                // smallest, so both ends of the range pass.
                d.setControlText(2427, QStringLiteral("65535"));
                d.setControlText(2428, QStringLiteral("17"));
                d.setControlText(2429, QStringLiteral("0"));
                // Crash goes off and the box of kKillSent goes on while hold is left alone, so the
                // answer must be hold and kill-sent.
                d.setChecked(2432, false);
                d.setChecked(2437, true);
            }();
            click(d, kOk);
            return d.result();
        });
        const auto answer = asker.askNetmail(start);
        // Shows that the hook ran; without that, its checks would count for nothing.
        QVERIFY(ran);
        QVERIFY(answer.has_value());
        const replies::NetmailInfo expected{2, 65535, 17, 0,
                                            std::uint16_t(attr::kHold | attr::kKillSent)};
        QCOMPARE(answer->zone, expected.zone);
        QCOMPARE(answer->net, expected.net);
        QCOMPARE(answer->node, expected.node);
        QCOMPARE(answer->point, expected.point);
        QCOMPARE(answer->attributes, expected.attributes);
    }

    // Each box stands for its own bit, both ways.
    void netmailBoxesMapToTheirBits_data()
    {
        QTest::addColumn<int>("box");
        // The row carries the index of the entry. The reference points into the table itself, so
        // subtracting the table's start gives 0 for the first entry, 1 for the next and so on.
        for (const auto& b : replies::kNetmailBoxes)
            QTest::newRow(std::string(b.label).c_str()) << int(&b - replies::kNetmailBoxes.data());
    }
    void netmailBoxesMapToTheirBits()
    {
        QFETCH(int, box);
        const auto& b = replies::kNetmailBoxes[size_t(box)];
        // From bit to box: with one bit set, that box is checked and every other one is not.
        gui::CNetmailDialog shown({0, 0, 0, 0, b.bit});
        for (const auto& other : replies::kNetmailBoxes)
            QCOMPARE(shown.isChecked(other.controlId), other.controlId == b.controlId);

        // From box to bit: starting with no attributes, one checked box must give exactly its bit.
        gui::CNetmailDialog checked({});
        checked.setChecked(b.controlId, true);
        click(checked, kOk);
        QCOMPARE(checked.result(), int(QDialog::Accepted));
        QCOMPARE(checked.answer().attributes, b.bit);
    }

    // 0x0100 of a fresh reply has no box; the answer comes from the boxes alone.
    void netmailUncheckingEveryBoxGivesNoAttributes()
    {
        gui::NetmailDialogAsker asker(nullptr, [](gui::CNetmailDialog& d) {
            for (const auto& b : replies::kNetmailBoxes)
                d.setChecked(b.controlId, false);
            click(d, kOk);
            return d.result();
        });
        // Crash is on at first, so the hook really has a box to clear; a result of 0 also shows
        // that 0x0100 is not carried over from the start value.
        const auto answer = asker.askNetmail({1, 2, 3, 0, std::uint16_t(0x0100 | attr::kCrash)});
        QVERIFY(answer.has_value());
        QCOMPARE(answer->attributes, std::uint16_t(0));
    }

    void netmailCancelGivesNothing()
    {
        gui::NetmailDialogAsker asker(nullptr, [](gui::CNetmailDialog& d) {
            d.setControlText(2430, QStringLiteral("9"));
            click(d, kCancel);
            return d.result();
        });
        // The zone was changed before Cancel, yet neither the edit nor the start value comes back:
        // the answer is empty.
        QVERIFY(!asker.askNetmail({1, 2, 3, 4, attr::kCrash}).has_value());
    }

    void netmailRefusesANumberOutOfRange_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::newRow("five digits above 65535") << QStringLiteral("70000");
        QTest::newRow("empty") << QString();
    }
    void netmailRefusesANumberOutOfRange()
    {
        QFETCH(QString, zone);
        gui::CNetmailDialog d({1, 2, 3, 4, 0});
        d.setControlText(2430, zone);
        click(d, kOk);
        // OK must leave the dialog unaccepted, so the user can correct the number.
        QVERIFY(d.result() != QDialog::Accepted);
        QCOMPARE(prompter_.shown(),
                 QStringList{QStringLiteral("Please enter an integer between 0 and 65535.")});
        // The answer keeps the zone it was built with: not 70000, and not the 4464 that 70000
        // would become when cut to 16 bits.
        QCOMPARE(d.answer().zone, std::uint16_t(1));
    }

    // ---- Carbon Copy ----

    void carbonCopyAddTakesNamesOfTwoCharactersOrMore_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::newRow("one character") << QStringLiteral("J") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("two characters") << QStringLiteral("Jo") << true;
        QTest::newRow("a full name") << QStringLiteral("John Smith") << true;
    }
    void carbonCopyAddTakesNamesOfTwoCharactersOrMore()
    {
        QFETCH(QString, typed);
        QFETCH(bool, added);
        gui::CCarbonCopyDialog d(store());
        d.setControlText(kNameBox, typed);
        click(d, kAdd);
        auto* send = d.control<QListWidget>(kSendList);
        QCOMPARE(texts(send), added ? QStringList{typed} : QStringList{});
        // The box is emptied after a successful Add, ready for the next name; a refused text stays
        // there to be corrected.
        QCOMPARE(d.controlText(kNameBox), added ? QString() : typed);
    }

    void carbonCopyNameBoxTakes79Characters()
    {
        gui::CCarbonCopyDialog d(store());
        // 21 characters too many: the name is cut to 79 and added, not refused.
        d.setControlText(kNameBox, QString(100, QLatin1Char('x')));
        click(d, kAdd);
        QCOMPARE(texts(d.control<QListWidget>(kSendList)), QStringList{QString(79, QLatin1Char('x'))});
    }

    void carbonCopyChangeReplacesTheCurrentEntry_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty string means that no entry is made current before the click.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("expected");
        const QString alice = QStringLiteral("Alice Adams");
        const QString bob = QStringLiteral("Bob Brown");
        const QString carl = QStringLiteral("Carl Cole");
        QTest::newRow("a new name") << carl << bob << QStringList{alice, carl};
        // A single character is too short for a name, and Change then removes the current entry.
        // An empty box is a different case and leaves the list alone.
        QTest::newRow("one character deletes") << QStringLiteral("C") << bob << QStringList{alice};
        QTest::newRow("empty box does nothing") << QString() << bob << QStringList{alice, bob};
        QTest::newRow("no current entry does nothing") << carl << QString() << QStringList{alice, bob};
    }
    void carbonCopyChangeReplacesTheCurrentEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        gui::CCarbonCopyDialog d(store());
        auto* send = d.control<QListWidget>(kSendList);
        // Added in reverse order; the expected lists start with Alice because the list sorts
        // itself.
        send->addItems({QStringLiteral("Bob Brown"), QStringLiteral("Alice Adams")});
        if (!current.isEmpty())
            send->setCurrentItem(send->findItems(current, Qt::MatchExactly).first());
        d.setControlText(kNameBox, typed);
        click(d, kChange);
        QCOMPARE(texts(send), expected);
        // Unlike Add, Change leaves the typed text in the box in every case.
        QCOMPARE(d.controlText(kNameBox), typed);
    }

    void carbonCopyArrowsMoveTheSelectedEntries()
    {
        gui::CCarbonCopyDialog d(store());
        auto* send = d.control<QListWidget>(kSendList);
        auto* book = d.control<QListWidget>(kAddressList);
        book->addItems({QStringLiteral("Cy"), QStringLiteral("Al"), QStringLiteral("Bo")});
        send->addItems({QStringLiteral("Zed")});

        select(book, {QStringLiteral("Al"), QStringLiteral("Cy")});
        click(d, kToSend);
        // The moved names are sorted in among those already there, not put at the end.
        QCOMPARE(texts(send), (QStringList{"Al", "Cy", "Zed"}));
        QCOMPARE(texts(book), (QStringList{"Bo"}));

        select(send, {QStringLiteral("Zed")});
        click(d, kToAddress);
        QCOMPARE(texts(send), (QStringList{"Al", "Cy"}));
        QCOMPARE(texts(book), (QStringList{"Bo", "Zed"}));
        // No message may appear when something was selected; the "No Name Selected" case has its
        // own test.
        QVERIFY(prompter_.shown().isEmpty());
    }

    void carbonCopyArrowsWithNothingSelectedSaySo_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("<") << kToSend;
        QTest::newRow(">") << kToAddress;
    }
    void carbonCopyArrowsWithNothingSelectedSaySo()
    {
        QFETCH(int, button);
        gui::CCarbonCopyDialog d(store());
        auto* send = d.control<QListWidget>(kSendList);
        auto* book = d.control<QListWidget>(kAddressList);
        book->addItems({QStringLiteral("Al")});
        send->addItems({QStringLiteral("Bo")});
        click(d, button);
        QCOMPARE(prompter_.shown(), QStringList{QStringLiteral("No Name Selected")});
        // The message is all that happens: no entry moves, although both lists have one to offer.
        QCOMPARE(texts(book), QStringList{"Al"});
        QCOMPARE(texts(send), QStringList{"Bo"});
    }

    void carbonCopyDoubleClickMovesTheEntry()
    {
        gui::CCarbonCopyDialog d(store());
        auto* send = d.control<QListWidget>(kSendList);
        auto* book = d.control<QListWidget>(kAddressList);
        book->addItems({QStringLiteral("Al"), QStringLiteral("Bo")});
        d.show();
        // The mouse events below need a window that is really on screen, with its rows laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&d));

        const auto doubleClick = [](QListWidget* list, const QString& name) {
            QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).first();
            // Taken before the clicks, because the double click removes the item from this list.
            const QPoint at = list->visualItemRect(item).center();
            // A real double click begins with an ordinary click, which selects the row.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(book, QStringLiteral("Bo"));
        QCOMPARE(texts(send), QStringList{"Bo"});
        QCOMPARE(texts(book), QStringList{"Al"});
        // The same gesture in the other list takes the entry back, so each list sends to the
        // other.
        doubleClick(send, QStringLiteral("Bo"));
        QCOMPARE(texts(send), QStringList{});
        QCOMPARE(texts(book), (QStringList{"Al", "Bo"}));
    }

    void carbonCopyDoubleArrowsMoveEverything()
    {
        gui::CCarbonCopyDialog d(store());
        auto* send = d.control<QListWidget>(kSendList);
        auto* book = d.control<QListWidget>(kAddressList);
        book->addItems({QStringLiteral("Cy"), QStringLiteral("Al")});
        send->addItems({QStringLiteral("Bo")});
        // Nothing is selected in either list, and still everything moves without a message.
        click(d, kAllToSend);
        QCOMPARE(texts(send), (QStringList{"Al", "Bo", "Cy"}));
        QCOMPARE(book->count(), 0);
        click(d, kAllToAddress);
        QCOMPARE(texts(book), (QStringList{"Al", "Bo", "Cy"}));
        QCOMPARE(send->count(), 0);
        QVERIFY(prompter_.shown().isEmpty());
    }

    void carbonCopyDeleteRemovesTheSelectedEntries_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("button");
        QTest::newRow("send list") << kSendList << kDeleteSend;
        QTest::newRow("address list") << kAddressList << kDeleteAddress;
    }
    void carbonCopyDeleteRemovesTheSelectedEntries()
    {
        QFETCH(int, list);
        QFETCH(int, button);
        gui::CCarbonCopyDialog d(store());
        const QStringList names{"Al", "Bo", "Cy"};
        d.control<QListWidget>(kSendList)->addItems(names);
        // Both lists get the same names, so the untouched one proves that the button works on its
        // own list only.
        d.control<QListWidget>(kAddressList)->addItems(names);
        select(d.control<QListWidget>(list), {"Al", "Cy"});
        click(d, button);
        const int other = list == kSendList ? kAddressList : kSendList;
        QCOMPARE(texts(d.control<QListWidget>(list)), QStringList{"Bo"});
        QCOMPARE(texts(d.control<QListWidget>(other)), names);
    }

    // CR LF is one line end; a one-character line is no name.
    void carbonCopyOpenAddsTheNamesOfTheFile()
    {
        const fs::path file = path("Friends.txt");
        // Four lines, of which two are names: "B" is too short and the last line is empty.
        writeFile(file, "Zoe Zimmer\r\nB\r\nAnn Archer\r\n\r\n");
        gui::CCarbonCopyDialog d(store());
        auto* book = d.control<QListWidget>(kAddressList);
        book->addItems({QStringLiteral("Mo Miller")});
        d.openAddressFile(file);
        // The entry that was there before stays: opening a file adds to the list and does not
        // replace it.
        QCOMPARE(texts(book), (QStringList{"Ann Archer", "Mo Miller", "Zoe Zimmer"}));
        QCOMPARE(d.addressFile(), file);
    }

    // A name that does not exist yet is the file Save will create.
    void carbonCopyOpenOfAMissingFileAddsNothingButIsSavedTo()
    {
        const fs::path file = path("New.txt");
        gui::CCarbonCopyDialog d(store());
        d.openAddressFile(file);
        auto* book = d.control<QListWidget>(kAddressList);
        QCOMPARE(book->count(), 0);
        QCOMPARE(d.addressFile(), file);
        book->addItems({QStringLiteral("Ann Archer")});
        // Saving to the remembered path creates the file, with CR LF after the name even though it
        // is the last one.
        QVERIFY(d.saveAddressFile(d.addressFile()));
        QCOMPARE(readAll(file), std::string("Ann Archer\r\n"));
    }

    void carbonCopySaveAndReopenKeepTheNames()
    {
        const fs::path file = path("Book.txt");
        // The accented letters check that writing and reading use the same encoding.
        const QStringList names{QStringLiteral("Ann Archer"), QStringLiteral("Ren\u00e9 L\u00e9vesque"),
                                QStringLiteral("Zoe Zimmer")};
        {
            // The first dialog is gone before the second opens, so the names can only come from
            // the file.
            gui::CCarbonCopyDialog d(store());
            d.control<QListWidget>(kAddressList)->addItems(names);
            QVERIFY(d.saveAddressFile(file));
        }
        gui::CCarbonCopyDialog again(store());
        again.openAddressFile(file);
        QCOMPARE(texts(again.control<QListWidget>(kAddressList)), names);
        QVERIFY(prompter_.shown().isEmpty());
    }

    void carbonCopySaveThatFailsSaysSoAndKeepsTheList()
    {
        // The folder is missing and saving does not create it, so the write must fail.
        const fs::path file = path("no such folder/Book.txt");
        gui::CCarbonCopyDialog d(store());
        auto* book = d.control<QListWidget>(kAddressList);
        book->addItems({QStringLiteral("Ann Archer")});
        QVERIFY(!d.saveAddressFile(file));
        QCOMPARE(prompter_.shown(),
                 QStringList{QStringLiteral("Can't Write ") + QString::fromStdString(file.string())});
        QCOMPARE(texts(book), QStringList{"Ann Archer"});
        QVERIFY(!fs::exists(file));
    }

    // Typed as Unicode, handed back as CP437 in list order.
    void carbonCopyOkReturnsTheSendListAsCp437()
    {
        gui::CCarbonCopyDialog d(store());
        d.setControlText(kNameBox, QStringLiteral("Ren\u00e9 Roy"));
        click(d, kAdd);
        d.setControlText(kNameBox, QStringLiteral("Ann Archer"));
        click(d, kAdd);
        click(d, kOk);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // René was added first but comes second, as the list is sorted; é comes back as the single
        // byte 0x82.
        QCOMPARE(d.sendList(), (std::vector<std::string>{"Ann Archer", "Ren\x82 Roy"}));
    }

    void carbonCopyAskGivesTheListOnOkAndNothingOnCancel()
    {
        // Set up before askCarbonCopies(), which blocks until the dialog is closed.
        whenModal([](QWidget* w) {
            auto* d = qobject_cast<gui::CCarbonCopyDialog*>(w);
            QVERIFY(d);
            d->setControlText(kNameBox, QStringLiteral("Ann Archer"));
            click(*d, kAdd);
            click(*d, kOk);
        });
        const auto chosen = gui::askCarbonCopies(nullptr, store());
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, std::vector<std::string>{"Ann Archer"});

        // The first timer stopped after its one use, so the second dialog needs its own.
        whenModal([](QWidget* w) {
            auto* d = qobject_cast<gui::CCarbonCopyDialog*>(w);
            QVERIFY(d);
            d->setControlText(kNameBox, QStringLiteral("Ann Archer"));
            click(*d, kAdd);
            click(*d, kCancel);
        });
        // A name was in the send list at Cancel. The result is no list at all, which a caller can
        // tell from an empty one.
        QVERIFY(!gui::askCarbonCopies(nullptr, store()).has_value());
    }

    // ---- Tag Line ----

    // The "..." tagline wins over the origin line before it; each Search
    // continues after the last find and leaves the box alone at the end.
    void tagLineSearchesOnOpeningAndMovesOn()
    {
        const std::string text = "Hi all\r\n * Origin: Some Board\r\n... Caf\x82 au lait\r\n"
                                 "... Second thought\r\n";
        gui::CTagLineDialog d(store(), text);
        QCOMPARE(d.windowTitle(), QStringLiteral("Tag Line"));
        // The leading "... " is not part of the tagline, and the CP437 byte 0x82 shows as é.
        QCOMPARE(d.controlText(kTagBox), QStringLiteral("Caf\u00e9 au lait"));
        click(d, kSearch);
        QCOMPARE(d.controlText(kTagBox), QStringLiteral("Second thought"));
        click(d, kSearch);
        QCOMPARE(d.controlText(kTagBox), QStringLiteral("Second thought"));
    }

    void tagLinePasteInsertsTheClipboard()
    {
        gui::CTagLineDialog d(store(), "No tagline here");
        // Without a tagline in the text the box starts empty, so after Paste it holds the
        // clipboard's text and nothing else.
        QCOMPARE(d.controlText(kTagBox), QString());
        QApplication::clipboard()->setText(QStringLiteral("From the clipboard"));
        click(d, kPaste);
        QCOMPARE(d.controlText(kTagBox), QStringLiteral("From the clipboard"));
    }

    void tagLineOkAppendsToTheTaglineFile()
    {
        const fs::path file = path("MyTags.txt");
        writeFile(file, "Old tag\r\n");
        // Set before OK is clicked, so that the dialog writes to this test's own file.
        store().set(settings::key::TagLineFile, file.string());
        gui::CTagLineDialog d(store(), "Text\r\n... Caf\x82 au lait\r\n");
        click(d, kOk);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The old line stays and the new one follows with its own CR LF. The file is UTF-8, so the
        // 0x82 of the message has become the two bytes C3 A9.
        QCOMPARE(readAll(file), std::string("Old tag\r\nCaf\xC3\xA9 au lait\r\n"));
        QVERIFY(prompter_.shown().isEmpty());
    }

    void tagLineOkThatCannotWriteSaysSoAndStaysOpen()
    {
        const fs::path file = path("no such folder/Tags.txt");
        store().set(settings::key::TagLineFile, file.string());
        gui::CTagLineDialog d(store(), "Text\r\n... A tagline\r\n");
        click(d, kOk);
        // Accepting would close the dialog and lose the tagline, so a failed write must not count
        // as OK.
        QVERIFY(d.result() != QDialog::Accepted);
        QCOMPARE(prompter_.shown(),
                 QStringList{QStringLiteral("Can't Write ") + QString::fromStdString(file.string())});
    }

    void tagLineCancelWritesNothing()
    {
        const fs::path file = path("Cancelled.txt");
        store().set(settings::key::TagLineFile, file.string());
        whenModal([](QWidget* w) {
            auto* d = qobject_cast<gui::CTagLineDialog*>(w);
            QVERIFY(d);
            // The dialog did find the tagline, so the missing file below is due to Cancel and not
            // to an empty box.
            QCOMPARE(d->controlText(kTagBox), QStringLiteral("A tagline"));
            click(*d, kCancel);
        });
        // Returns only once the lambda above has closed the dialog.
        gui::getTagline(nullptr, store(), "Text\r\n... A tagline\r\n");
        QVERIFY(!fs::exists(file));
    }
};

QTEST_MAIN(WriteDialogsTest)
#include "write_dialogs_test.moc"
