// File Requests and Offline Configuration, and the look of the three
// reply-side dialogs.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "bluewave/packet_files.h"
#include "forge.h"
#include "framework/message_box.h"
#include "gui/app/qt_scripted_prompter.h"
#include "upload/file_requests_dialog.h"
#include "upload/offline_config_dialog.h"
#include "upload/requests.h"
#include "upload/upl_file.h"

using namespace tarvelo;
using tarvelo::testing::QtScriptedPrompter;
namespace fs = std::filesystem;
namespace door_flag = upload::door_flag;

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

// File Requests
constexpr int kNameBox = 2412;
constexpr int kRequestList = 2452;
constexpr int kPaste = 2443;
constexpr int kAddName = 2402;
constexpr int kRemoveName = 2448;

// Offline Configuration
constexpr int kPassword = 2442;
constexpr int kUseInDoor = 2498;
constexpr int kUseInReader = 2440;
constexpr int kEntry = 2479;
// Radio buttons that choose which of the two lists kEntryList shows; kAddEntry and kRemoveEntry
// work on the one shown.
constexpr int kKeywords = 2419;
constexpr int kFilters = 2420;
constexpr int kEntryList = 2409;
constexpr int kAddEntry = 2404;
constexpr int kRemoveEntry = 2450;
constexpr int kHotkeys = 2416;
constexpr int kExpertMode = 2411;
constexpr int kMyMail = 2410;
constexpr int kGraphics = 2414;
constexpr int kAreas = 2407;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// One entry of a .REQ file: the name filled with zero bytes to 13, so ABC.TXT gets six. A name of
// exactly 13 characters has no closing zero.
std::string record13(const std::string& name)
{
    std::string r = name;
    r.resize(13, '\0');
    return r;
}

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Walks the rows, so the result is in list order whatever order the items were selected in.
QStringList selectedTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out.append(list->item(i)->text());
    return out;
}

void click(gui::TemplateDialog& dialog, int id)
{
    // Checked before use, so a wrong id fails the test with that id in the message instead of
    // calling through a null pointer.
    auto* button = dialog.control<QPushButton>(id);
    QVERIFY2(button, qPrintable(QStringLiteral("no button %1").arg(id)));
    button->click();
}

// What a label or button shows on screen: the & marks the shortcut letter after it and takes no
// room.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Three areas, mail in 1 and 12: those two are in the .MIX.
forge::Packet packet()
{
    forge::Packet p;
    p.id = "DEMO";
    p.login = "John Doe";
    p.alias = "Johnny";
    p.areas = {{"1", "LOCAL", "Local"}, {"2", "TECH", "Technical Talk"}, {"12", "FIDO_SYSOP", "Sysops"}};
    for (const char* area : {"1", "12"}) {
        forge::Message m;
        m.area = area;
        m.from = "Alice";
        m.to = "All";
        m.subject = "Hi";
        m.text = "Hello\n";
        p.messages.push_back(m);
    }
    return p;
}

} // namespace

// Drives the dialogs on real files in a temporary folder. init() unpacks a small packet and leaves
// the reply folder empty. A test may first change the .INF through setInf() or put a .REQ in
// place, then opens the dialog, works its controls by id and presses OK or Cancel. The checks
// after that look at what the dialog wrote, the .Req or the .Pdq and the .Upl, and at prompter_,
// which stands in for the message boxes.
class RequestsDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QtScriptedPrompter prompter_;

    fs::path path(std::string_view name) const { return fs::path(dir_->path().toStdString()) / name; }
    fs::path packetDir() const { return path("packet"); }
    fs::path replyDir() const { return path("DEMO.rpy"); }

    std::unique_ptr<gui::CFileRequestsDialog> fileRequests()
    {
        return std::make_unique<gui::CFileRequestsDialog>(packetDir(), replyDir(), "DEMO");
    }
    std::unique_ptr<gui::COfflineConfigDialog> offlineConfig()
    {
        return std::make_unique<gui::COfflineConfigDialog>(packetDir(), replyDir(), "DEMO");
    }

    // The .INF header with what its user set at the door.
    void setInf(const std::function<void(bluewave::InfHeader&)>& change)
    {
        // Has to run before offlineConfig(), since the dialog fills its controls from the .INF
        // when it is built. The areas read are written back with the changed header, so the
        // packet's area list stays as it was.
        const fs::path infPath = bluewave::packetFile(packetDir(), "DEMO", ".INF");
        auto inf = bluewave::readInf(infPath);
        QVERIFY(inf);
        change(inf->header);
        QVERIFY(bluewave::writeInf(infPath, inf->header, inf->areas));
    }

    void addEntry(gui::COfflineConfigDialog& d, const QString& text)
    {
        d.setControlText(kEntry, text);
        click(d, kAddEntry);
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        forge::writeUnpacked(packet(), packetDir());
        // Empty at first, so an .Upl or .Pdq found later came from the dialog.
        fs::create_directories(replyDir());
        prompter_.clear();
        gui::setPrompter(&prompter_);
    }

    void cleanup()
    {
        gui::setPrompter(nullptr);
    }

    // Every label, box and button shows its whole text inside the dialog.
    void textsFitTheirControls_data()
    {
        QTest::addColumn<int>("dialogId");
        QTest::newRow("Replies") << 109;
        QTest::newRow("File Requests") << 111;
        QTest::newRow("Offline Configuration") << 112;
    }
    void textsFitTheirControls()
    {
        QFETCH(int, dialogId);
        // 112 is built as its own class, so what its constructor sets is measured too; 109 and 111
        // are measured as bare templates.
        std::unique_ptr<gui::TemplateDialog> dialog;
        if (dialogId == 112)
            dialog = offlineConfig();
        else
            dialog = std::make_unique<gui::TemplateDialog>(dialogId);
        QVERIFY(!dialog->windowTitle().isEmpty());
        dialog->show();
        const QFontMetrics fm(dialog->font());
        // Check boxes and radio buttons need room for the indicator and the gap beside it, on top
        // of the text.
        const int indicator = dialog->style()->pixelMetric(QStyle::PM_IndicatorWidth)
            + dialog->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
        int controls = 0;
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Inner widgets, such as a list's viewport, have a geometry relative to their own
            // parent, so they cannot be compared with the dialog's rectangle. The dialog is shown
            // above because isVisible() is false for its children until then, and the loop would
            // skip them.
            if (w->parentWidget() != dialog.get() || !w->isVisible())
                continue;
            ++controls;
            // Stays 0 for lists and edit fields, which are then checked just for lying inside the
            // dialog.
            int needed = 0;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w)) {
                text = withoutMnemonic(label->text());
                needed = fm.horizontalAdvance(text);
            } else if (auto* box = qobject_cast<QAbstractButton*>(w);
                       box && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
                text = withoutMnemonic(box->text());
                needed = fm.horizontalAdvance(text) + indicator;
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = withoutMnemonic(button->text());
                needed = fm.horizontalAdvance(text) + 8;
            }
            QVERIFY2(dialog->rect().contains(w->geometry()), qPrintable(text));
            QVERIFY2(needed <= w->width(),
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(text).arg(needed).arg(w->width())));
        }
        // Guards against passing on a template that came up empty, where the loop would check
        // nothing.
        QVERIFY(controls >= 8);
    }

    // ---- File Requests ----

    void fileRequestsEditsASortedListAndWritesItOnOk()
    {
        // The records are unsorted, and the name ends in .REQ while a new file is written as .Req.
        // The dialog has to find this one and write back to it, as the check at the end reads
        // .REQ.
        writeFile(replyDir() / "DEMO.REQ", record13("ZZZ.ZIP") + record13("ABC.TXT"));
        auto d = fileRequests();
        auto* list = d->control<QListWidget>(kRequestList);
        QCOMPARE(texts(list), (QStringList{"ABC.TXT", "ZZZ.ZIP"}));

        auto* name = d->control<QLineEdit>(kNameBox);
        // Key events go through the field's length limit: 17 characters are typed and the last
        // four, 2345, are dropped.
        QTest::keyClicks(name, "ABCDEFGH.ZIP12345"); // 13 characters at most
        QCOMPARE(name->text(), QStringLiteral("ABCDEFGH.ZIP1"));
        click(*d, kAddName);
        QCOMPARE(name->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral(" files.lst\n"));
        click(*d, kPaste);
        click(*d, kAddName);
        click(*d, kAddName); // an empty field adds nothing
        // The order ignores case: by character code files.lst would come after ZZZ.ZIP. The blank
        // and the line break around the pasted name are gone.
        QCOMPARE(texts(list), (QStringList{"ABC.TXT", "ABCDEFGH.ZIP1", "files.lst", "ZZZ.ZIP"}));

        // Remove works on the current row; with none it tells the user and leaves the list alone.
        list->setCurrentItem(nullptr);
        click(*d, kRemoveName);
        QCOMPARE(prompter_.shown(), QStringList{"No File Selected"});
        list->setCurrentRow(3);
        click(*d, kRemoveName);
        QCOMPARE(texts(list), (QStringList{"ABC.TXT", "ABCDEFGH.ZIP1", "files.lst"}));

        d->setControlText(kNameBox, QStringLiteral("NEW.ZIP")); // still in the field at OK
        click(*d, kOk);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // Four records of 13 bytes in list order. ABCDEFGH.ZIP1 fills its record and needs no
        // padding. NEW.ZIP was not added with the button; OK took it from the field.
        QCOMPARE(readAll(replyDir() / "DEMO.REQ"),
                 record13("ABC.TXT") + "ABCDEFGH.ZIP1" + record13("files.lst") + record13("NEW.ZIP"));
        const auto upl = upload::readUplHeader(replyDir() / "DEMO.Upl");
        QVERIFY(upl);
        // An .Upl without replies is the 256-byte header alone, made by OK because there was none.
        // Its names come from the packet.
        QCOMPARE(fs::file_size(replyDir() / "DEMO.Upl"), std::uintmax_t(256));
        QCOMPARE(upl->loginName(), std::string("John Doe"));
        QCOMPARE(upl->aliasName(), std::string("Johnny"));
    }

    // Names run down the first column, then the second; each shows whole.
    void fileRequestsShowTwoColumnsOfWholeNames()
    {
        // Half of them in the file, the others added while the list shows.
        std::string req;
        // P, N, L and so on down to B, eight names in reverse order; the loop below adds A, C and
        // so on to O between them. Each has 8 + 3 + 2 = 13 characters, like PPPPPPPP.ZIPP, so it
        // is as long as a name can be and fills a record without padding.
        for (char c = 'P'; c >= 'A'; c -= 2)
            req += std::string(8, c) + ".ZI" + c + c;
        writeFile(replyDir() / "DEMO.REQ", req);
        auto d = fileRequests();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        for (char c = 'A'; c <= 'P'; c += 2) {
            d->setControlText(kNameBox, QString(8, QLatin1Char(c)) + ".ZI" + c + c);
            click(*d, kAddName);
        }
        auto* list = d->control<QListWidget>(kRequestList);
        QCOMPARE(list->count(), 16);
        const QFontMetrics fm(list->font());
        QList<int> columns;
        for (int i = 0; i < list->count(); ++i) {
            const QRect rect = list->visualItemRect(list->item(i));
            QVERIFY2(rect.width() >= fm.horizontalAdvance(list->item(i)->text()), qPrintable(list->item(i)->text()));
            for (int j = 0; j < i; ++j)
                QVERIFY(!rect.intersects(list->visualItemRect(list->item(j))));
            // Left edges in the order first met, so columns[0] belongs to the first names and
            // columns[1] to the column after them.
            if (!columns.contains(rect.x()))
                columns.append(rect.x());
        }
        QVERIFY(columns.size() >= 2);
        // The second name sits below the first and not beside it, so the list fills downwards.
        QCOMPARE(list->visualItemRect(list->item(1)).x(), list->visualItemRect(list->item(0)).x());
        // The columns split the inner width of the list into two halves, rounded down to whole
        // pixels.
        QCOMPARE(columns[1] - columns[0], list->contentsRect().width() / 2);
    }

    void fileRequestsOkAndCancel_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("written");
        QTest::newRow("OK with an empty list") << kOk << true;
        QTest::newRow("Cancel") << kCancel << false;
    }
    void fileRequestsOkAndCancel()
    {
        QFETCH(int, button);
        QFETCH(bool, written);
        auto d = fileRequests();
        // Blanks alone do not count as a name, so OK adds nothing and the .Req comes out 0 bytes
        // long; Cancel writes neither file.
        d->setControlText(kNameBox, QStringLiteral("   "));
        click(*d, button);
        QCOMPARE(fs::exists(replyDir() / "DEMO.Req"), written);
        QCOMPARE(fs::exists(replyDir() / "DEMO.Upl"), written);
        if (written)
            QCOMPARE(fs::file_size(replyDir() / "DEMO.Req"), std::uintmax_t(0));
    }

    void fileRequestsThatCannotBeWrittenAreNamedAndTheDialogStays()
    {
        auto d = fileRequests();
        d->show();
        d->setControlText(kNameBox, QStringLiteral("A.ZIP"));
        // Done once the dialog is open: a plain file now stands where the reply folder was, so
        // nothing can be created in it and OK must fail.
        fs::remove_all(replyDir());
        writeFile(replyDir(), "not a folder");
        click(*d, kOk);
        QVERIFY(d->isVisible());
        QCOMPARE(prompter_.shown().size(), 1);
        QVERIFY(prompter_.shown()[0].startsWith("Can't Write "));
        // The name had already moved from the field to the list when the write failed, so the user
        // does not have to type it again.
        QCOMPARE(texts(d->control<QListWidget>(kRequestList)), QStringList{"A.ZIP"});
    }

    // ---- Offline Configuration ----

    void passwordIsMaskedAndComesFromTheInf()
    {
        setInf([](bluewave::InfHeader& inf) {
            inf.setPassword("doorpw");
            inf.setPasswordUse(upload::password_use::kReader);
        });
        auto d = offlineConfig();
        auto* password = d->control<QLineEdit>(kPassword);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), QStringLiteral("doorpw"));
        QCOMPARE(password->maxLength(), 20);
        QVERIFY(!d->isChecked(kUseInDoor));
        QVERIFY(d->isChecked(kUseInReader));

        password->setText(QStringLiteral("n3w"));
        // Adds a second use to the one from the .INF. The two are bits, and the .Pdq has to hold
        // both.
        d->setChecked(kUseInDoor, true);
        click(*d, kOk);
        const auto pdq = upload::readPdq(replyDir() / "DEMO.Pdq");
        QVERIFY(pdq);
        QCOMPARE(pdq->password, std::string("n3w")); // the file needs it as typed
        QCOMPARE(int(pdq->passwordUse), int(upload::password_use::kDoor | upload::password_use::kReader));
        QCOMPARE(fs::file_size(replyDir() / "DEMO.Upl"), std::uintmax_t(256));
    }

    void anEleventhKeywordIsRefused()
    {
        auto d = offlineConfig();
        QVERIFY(d->radioButton(kKeywords)->isChecked());
        // KEY0 to KEY9 fill the ten places, so the next entry is turned away.
        for (int i = 0; i < 10; ++i)
            addEntry(*d, QStringLiteral("KEY%1").arg(i));
        addEntry(*d, QStringLiteral("ELEVENTH"));
        auto* list = d->control<QListWidget>(kEntryList);
        QCOMPARE(list->count(), 10);
        QCOMPARE(list->item(9)->text(), QStringLiteral("KEY9"));
        QCOMPARE(d->controlText(kEntry), QStringLiteral("ELEVENTH")); // left for the user

        // Taking out KEY0 frees one place and moves the rest up: KEY1 ends in slot 0, KEY9 in slot
        // 8, and ELEVENTH goes to the end in slot 9.
        list->setCurrentRow(0);
        click(*d, kRemoveEntry);
        addEntry(*d, QStringLiteral("ELEVENTH"));
        QCOMPARE(list->count(), 10);
        click(*d, kOk); // without switching lists
        const auto pdq = upload::readPdq(replyDir() / "DEMO.Pdq");
        QVERIFY(pdq);
        QCOMPARE(pdq->keywords[0], std::string("KEY1"));
        QCOMPARE(pdq->keywords[9], std::string("ELEVENTH"));
    }

    void keywordsAndFiltersKeepTheirOwnLists()
    {
        setInf([](bluewave::InfHeader& inf) {
            inf.setKeyword(0, "OLDKEY");
            // Slots 0 and 1 stay empty. The dialog lists the filled slots alone, so OLDFILTER is
            // its first entry and is saved in slot 0, followed by SPAM.
            inf.setFilter(2, "OLDFILTER");
        });
        auto d = offlineConfig();
        auto* list = d->control<QListWidget>(kEntryList);
        QCOMPARE(texts(list), QStringList{"OLDKEY"});
        addEntry(*d, QStringLiteral("NEWKEY"));
        // Switching swaps the contents of the one list box, so the keywords, NEWKEY included, have
        // to be kept aside until they are shown again or saved.
        d->radioButton(kFilters)->click();
        QCOMPARE(texts(list), QStringList{"OLDFILTER"});
        addEntry(*d, QStringLiteral("SPAM"));
        d->radioButton(kFilters)->click(); // already shown: nothing changes
        QCOMPARE(texts(list), (QStringList{"OLDFILTER", "SPAM"}));
        d->radioButton(kKeywords)->click();
        QCOMPARE(texts(list), (QStringList{"OLDKEY", "NEWKEY"}));
        click(*d, kOk);

        const auto pdq = upload::readPdq(replyDir() / "DEMO.Pdq");
        QVERIFY(pdq);
        QCOMPARE(pdq->keywords[0], std::string("OLDKEY"));
        QCOMPARE(pdq->keywords[1], std::string("NEWKEY"));
        QCOMPARE(pdq->filters[0], std::string("OLDFILTER")); // slot i holds entry i
        QCOMPARE(pdq->filters[1], std::string("SPAM"));
        QCOMPARE(pdq->filters[2], std::string());
    }

    void doorFlagsWithMyMailTheOtherWayRound_data()
    {
        // The flag says no mail and the box says my mail, so kMyMail is checked when kNoMyMail is
        // clear, and OK turns it back: flags of 0 give a checked box and 0 again in the .Pdq.
        QTest::addColumn<int>("infFlags");
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<int>("pdqFlags");
        QTest::newRow("nothing set: my mail comes")
            << 0 << QList<int>{kMyMail} << 0;
        QTest::newRow("every flag: no mail of mine")
            << int(door_flag::kHotkeys | door_flag::kExpert | door_flag::kGraphics | door_flag::kNoMyMail)
            << QList<int>{kHotkeys, kExpertMode, kGraphics}
            << int(door_flag::kHotkeys | door_flag::kExpert | door_flag::kGraphics | door_flag::kNoMyMail);
        QTest::newRow("graphics only") << int(door_flag::kGraphics) << QList<int>{kGraphics, kMyMail}
                                       << int(door_flag::kGraphics);
    }
    void doorFlagsWithMyMailTheOtherWayRound()
    {
        QFETCH(int, infFlags);
        QFETCH(QList<int>, checked);
        QFETCH(int, pdqFlags);
        setInf([&](bluewave::InfHeader& inf) { inf.setUserFlags(std::uint16_t(infFlags)); });
        auto d = offlineConfig();
        for (int box : {kHotkeys, kExpertMode, kMyMail, kGraphics})
            QCOMPARE(d->isChecked(box), checked.contains(box));
        click(*d, kOk);
        const auto pdq = upload::readPdq(replyDir() / "DEMO.Pdq");
        QVERIFY(pdq);
        // Compared as a whole, so an extra flag would show, such as kAreaChanges, which must stay
        // clear while the areas are untouched.
        QCOMPARE(int(pdq->flags), pdqFlags);
        QCOMPARE(fs::file_size(replyDir() / "DEMO.Pdq"), std::uintmax_t(upload::PdqHeader::kSize));
    }

    void areasStartFromThePacketAndReopenExactlyAsSaved()
    {
        auto d = offlineConfig();
        auto* areas = d->control<QListWidget>(kAreas);
        QCOMPARE(texts(areas), (QStringList{"Local\t1\tLOCAL", "Technical Talk\t2\tTECH",
                                            "Sysops\t12\tFIDO_SYSOP"}));
        // The areas with mail in the packet start selected, and that alone does not count as a
        // change.
        QCOMPARE(selectedTexts(areas), (QStringList{"Local\t1\tLOCAL", "Sysops\t12\tFIDO_SYSOP"}));
        QVERIFY(!d->areasChanged());

        // A click turns one area on and leaves the others.
        QTest::mouseClick(areas->viewport(), Qt::LeftButton, {},
                          areas->visualItemRect(areas->item(1)).center());
        QVERIFY(d->areasChanged());
        areas->item(0)->setSelected(false);
        click(*d, kOk);
        auto pdq = upload::readPdq(replyDir() / "DEMO.Pdq");
        QVERIFY(pdq);
        QVERIFY(pdq->flags & door_flag::kAreaChanges);
        // Area 2 was clicked on, area 1 turned off and area 12 left alone: the .Pdq lists the
        // areas selected at OK, not just the differences.
        QCOMPARE(pdq->areaTags, (std::vector<std::string>{"TECH", "FIDO_SYSOP"}));

        // Reopened: the areas written, not those of the packet; saved again
        // without touching them, the board still gets them.
        auto again = offlineConfig();
        QCOMPARE(selectedTexts(again->control<QListWidget>(kAreas)),
                 (QStringList{"Technical Talk\t2\tTECH", "Sysops\t12\tFIDO_SYSOP"}));
        addEntry(*again, QStringLiteral("LATER"));
        click(*again, kOk);
        pdq = upload::readPdq(replyDir() / "DEMO.Pdq");
        QVERIFY(pdq->flags & door_flag::kAreaChanges);
        QCOMPARE(pdq->areaTags, (std::vector<std::string>{"TECH", "FIDO_SYSOP"}));
        QCOMPARE(pdq->keywords[0], std::string("LATER"));
    }

    void cancelWritesNothing()
    {
        auto d = offlineConfig();
        addEntry(*d, QStringLiteral("KEY"));
        d->control<QListWidget>(kAreas)->item(1)->setSelected(true);
        click(*d, kCancel);
        // The .Upl is checked too, since OK creates one where there is none.
        QVERIFY(!fs::exists(replyDir() / "DEMO.Pdq"));
        QVERIFY(!fs::exists(replyDir() / "DEMO.Upl"));
    }

    void withoutAnInfTheListIsEmptyAndTheSettingsZero()
    {
        // init() has already written the packet, so the .INF is taken out again before the dialog
        // opens.
        fs::remove(bluewave::packetFile(packetDir(), "DEMO", ".INF"));
        auto d = offlineConfig();
        QCOMPARE(d->control<QListWidget>(kAreas)->count(), 0);
        QCOMPARE(d->controlText(kPassword), QString());
        // Flags of zero mean kNoMyMail is clear, so this box is checked although there are no
        // settings to read.
        QVERIFY(d->isChecked(kMyMail));
        QCOMPARE(d->control<QListWidget>(kEntryList)->count(), 0);
    }
};

QTEST_MAIN(RequestsDialogsTest)
#include "requests_dialogs_test.moc"
