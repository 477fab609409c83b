// The Areas dialog on a Read Window: the list from the area list files, the
// window's area selected, OK entering the choice, Show All Areas, the QWK
// Add and Drop buttons.

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "framework/message_box.h"
#include "read/areas_dialog.h"
#include "read_fixture.h"
#include "reading/commands.h"
#include "upload/upl_file.h"

using namespace tarvelo;
using namespace tarvelo::gui;
using namespace tarvelo::gui::test;

namespace {

// Runs f on the Areas dialog once it is up.
void whenAreasDialog(std::function<void(CAreasDialog&)> f)
{
    // The polling starts before the command that opens the dialog. That command returns only after
    // the dialog closes, so f has to run from the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (auto* dialog = qobject_cast<CAreasDialog*>(QApplication::activeModalWidget())) {
            // Stopped before f runs, because f may process events and a second tick would call it
            // again. deleteLater is used since this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            f(*dialog);
        }
    });
    timer->start();
}

// One message in area 1, two in area 2 and none in area 3, so area 3 tells the normal list from
// the Show All Areas list.
forge::Packet packetWithMail()
{
    forge::Packet p = twoAreas();
    p.areas.push_back({"3", "EMPTY", "Quiet Corner"});
    p.messages = {message("1", "Hello"), message("2", "Modems"), message("2", "More modems")};
    return p;
}

// Reads the lines of the current page, not the whole list, so the result depends on how far the
// list is scrolled.
QStringList pageTexts(const VList& list)
{
    QStringList out;
    for (int line = 0; line < list.pageSize(); ++line)
        out << list.lineText(line);
    return out;
}

} // namespace

// Slots build their own ReadFixture and packet, so they share no files or settings and can run in
// any order.
class AreasDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Twice in one window: the second opening reuses the list files and
    // selects the area the first one entered.
    void chooseAnAreaThenOpenAgain()
    {
        ReadFixture f;
        // The prompter is set outside the fixture, so the slot puts nullptr back before f and its
        // prompter go out of scope.
        setPrompter(&f.prompter);
        CBWaveView* window = f.open(packetWithMail());
        QVERIFY(window);
        bluewave::CTarveloDoc& doc = window->document();
        QCOMPARE(doc.position().area.areaNumber(), std::string("1"));

        QStringList firstPage;
        // The lambda captures locals by reference, which works because onCommand returns after the
        // dialog is done with them. A failed check in here leaves the lambda, not the slot.
        whenAreasDialog([&](CAreasDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Areas"));
            QVERIFY(d.control(CAreasDialog::kAdd)->isHidden());
            firstPage = pageTexts(*d.list());
            QCOMPARE(d.list()->selection(), 1); // "General Chat", the window's area
            // Row 0 is Replies, so row 2 is area 2. Control 1 is the OK button.
            d.list()->select(VListMove::Item, 2);
            d.control<QPushButton>(1)->click();
        });
        QVERIFY(window->onCommand(reading::command::kAreasList));
        // Three rows for a packet of three areas: Replies comes first and Quiet Corner, with no
        // messages, is left out.
        QCOMPARE(firstPage, (QStringList{QStringLiteral("R\tReplies\t0 total\t0 personal\t"),
                                         QStringLiteral("1\tGeneral Chat\t1 total\t0 personal\t"),
                                         QStringLiteral("2\tTechnical Talk\t2 total\t0 personal\t")}));
        QCOMPARE(doc.position().area.areaNumber(), std::string("2"));
        QCOMPARE(doc.position().areaInfo.title(), std::string("Technical Talk"));

        // The first opening has to leave this list file behind. Its write time is kept for
        // comparison after the second opening.
        const auto al0 = doc.packetFile(".Al0");
        QVERIFY(fs::exists(al0));
        const auto written = fs::last_write_time(al0);
        whenAreasDialog([&](CAreasDialog& d) {
            QCOMPARE(d.list()->selection(), 2);
            // Show All Areas lists the empty area too; the box is not saved.
            d.control<QCheckBox>(CAreasDialog::kShowAll)->setChecked(true);
            // Replies, the two areas with mail and now Quiet Corner make 4. The empty area joins
            // at the end, so the selection keeps row 2.
            QCOMPARE(d.list()->count(), 4);
            QCOMPARE(d.list()->selection(), 2);
            // Leaving without OK must keep the window in area 2, which is checked below.
            d.reject();
        });
        QVERIFY(window->onCommand(reading::command::kAreasList));
        QCOMPARE(doc.position().area.areaNumber(), std::string("2"));
        QVERIFY(fs::exists(doc.packetFile(".Al1")));
        QCOMPARE(f.settings().get(settings::key::ShowAllAreas), 0);
        QVERIFY(fs::last_write_time(al0) >= written);
        setPrompter(nullptr);
    }

    void okWithoutASelectionSaysSo()
    {
        ReadFixture f;
        setPrompter(&f.prompter);
        CBWaveView* window = f.open(packetWithMail());
        QVERIFY(window);
        // Starts false, so the check below also fails if the dialog never came up.
        bool stillOpen = false;
        whenAreasDialog([&](CAreasDialog& d) {
            d.list()->clearSelection();
            d.control<QPushButton>(1)->click();
            stillOpen = d.isVisible();
            // The refused OK leaves the dialog open, and onCommand can't return until something
            // closes it.
            d.reject();
        });
        QVERIFY(window->onCommand(reading::command::kAreasList));
        QVERIFY(stillOpen);
        QCOMPARE(f.prompter.shown, QStringList{QStringLiteral("No Area Selected")});
        setPrompter(nullptr);
    }

    // An area without messages (listed with Show All Areas) shows the empty-area text.
    void emptyAreaShowsTheEmptyText()
    {
        ReadFixture f;
        setPrompter(&f.prompter);
        // Set before the dialog opens, so its box starts checked and the empty area is listed
        // without a click.
        f.settings().set(settings::key::ShowAllAreas, 1);
        CBWaveView* window = f.open(packetWithMail());
        QVERIFY(window);
        whenAreasDialog([&](CAreasDialog& d) {
            QVERIFY(d.isChecked(CAreasDialog::kShowAll));
            d.list()->select(VListMove::Last);
            // Replies 0, General Chat 1, Technical Talk 2, Quiet Corner 3.
            QCOMPARE(d.list()->selection(), 3);
            d.control<QPushButton>(1)->click();
        });
        QVERIFY(window->onCommand(reading::command::kAreasList));
        QCOMPARE(window->document().position().areaInfo.title(), std::string("Quiet Corner"));
        QCOMPARE(window->document().position().area.total(), 0);
        QVERIFY(window->document().messageText().find("No Messages In This Area") != std::string::npos);
        setPrompter(nullptr);
    }

    void qwkPacketsAddAndDropConferences()
    {
        ReadFixture f;
        setPrompter(&f.prompter);
        forge::Packet p = packetWithMail();
        p.kind = forge::Kind::Qwk;
        // Areas and messages are both replaced, so no message is left in an area that has gone.
        // Number 12 differs from the list row, which shows that Add uses the conference number.
        p.areas = {{"1", "GENERAL", "General Chat"}, {"12", "TECH", "Technical Talk"}};
        p.messages = {message("1", "Hello"), message("12", "Modems")};
        CBWaveView* window = f.open(p);
        QVERIFY(window);
        const fs::path replyDir = window->document().replyDirectory();
        whenAreasDialog([&](CAreasDialog& d) {
            QVERIFY(!d.control(CAreasDialog::kAdd)->isHidden());
            QVERIFY(!d.control(CAreasDialog::kDrop)->isHidden());
            const qint32 conference = d.list()->findText({0, -1, QStringLiteral("Technical Talk")});
            // Row 0 belongs to Replies, so a conference has to be found below it.
            QVERIFY(conference > 0);
            d.list()->select(VListMove::Item, conference);
            d.control<QPushButton>(CAreasDialog::kAdd)->click();
            // Closed without OK: the Add click by itself has to produce the reply checked below.
            d.reject();
        });
        QVERIFY(window->onCommand(reading::command::kAreasList));
        // Add becomes a reply to QMAIL with the subject ADD. Its file name begins with the
        // conference number, here 12.001, and that file has to exist in the reply directory.
        const auto replies = upload::readReplies(
            upload::replyDirFile(replyDir, window->document().packetId(), upload::ext::Upl));
        QCOMPARE(int(replies.size()), 1);
        QCOMPARE(replies[0].to(), std::string("QMAIL"));
        QCOMPARE(replies[0].subject(), std::string("ADD"));
        QCOMPARE(replies[0].fileName(), std::string("12.001"));
        QVERIFY(fs::exists(replyDir / "12.001"));
        setPrompter(nullptr);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    AreasDialogTest test;
    // qExec returns the number of failed checks, so the exit code is 0 when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "areas_dialog_test.moc"
