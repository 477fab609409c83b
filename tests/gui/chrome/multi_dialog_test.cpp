// The multi-page dialog on small templates of its own: page sizes against
// the area, generation refusals, which controls a page shows, the tab row
// and the Tab key across pages.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "chrome/multi_dialog.h"
#include "framework/message_box.h"
#include "platform/prompter.h"

using namespace tarvelo;
using gui::CMultiDialog;

namespace {

// The numbers up to kSecondPage are template ids. The pages are measured against an area of 120 by
// 60 dialog units: kFirstPage fills it exactly, kWidePage is 121 wide and kTallPage is 61 high, so
// each refusal is one unit past the limit.
constexpr int kMain = 9100;
constexpr int kGroupBox = 9102;
constexpr int kFirstPage = 9110;
constexpr int kWidePage = 9111;
constexpr int kTallPage = 9112;
constexpr int kSecondPage = 9113;

// Takes the place of a real message box. It answers Ok at once, so a reported failure cannot stop
// the run waiting for a click, and it keeps the texts in order for the tests to compare.
class RecordingPrompter final : public platform::Prompter {
public:
    platform::Answer ask(const platform::Message& message) override
    {
        shown << QString::fromStdString(message.text);
        return platform::Answer::Ok;
    }
    QStringList shown;
};

// The test's page controls, by page.
const QList<int> kFirstIds{9111, 9112, 9113};
const QList<int> kSecondIds{9121, 9122};

} // namespace

class MultiDialogTest : public QObject {
    Q_OBJECT

private:
    RecordingPrompter prompter_;

    // Builds the dialog most tests start from: both pages added, prepared, not shown and with no
    // page selected. Pages have to go in before prepare(), because addPage() is refused after it.
    std::unique_ptr<CMultiDialog> twoPages(int flags = 0)
    {
        auto dialog = std::make_unique<CMultiDialog>(kMain, kGroupBox, flags);
        // QVERIFY contains a bare return, which does not compile in a function that returns a
        // pointer. The lambda gives it a void function to leave. A failed check is recorded, but
        // the dialog is still returned to the caller.
        [&] {
            QVERIFY(dialog->addPage(kFirstPage));
            QVERIFY(dialog->addPage(kSecondPage, QStringLiteral("Two")));
            QVERIFY(dialog->prepare());
        }();
        return dialog;
    }

    // The focus tests need this, since QApplication::focusWidget() reports a widget only while one
    // of the application's windows is active. A failure here leaves just this helper, and the
    // calling test runs on.
    void showActive(CMultiDialog& dialog)
    {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

private slots:
    void init()
    {
        // Runs before every test function and every data row, so the messages of one row cannot be
        // counted in the next.
        prompter_.shown.clear();
        gui::setPrompter(&prompter_);
    }

    // Runs after each row, also after a failed one, and takes back the pointer to prompter_ so
    // that it does not outlive this object. The tests' dialogs are locals and are gone by then.
    void cleanup() { gui::setPrompter(nullptr); }

    void pageSizeAgainstArea_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("exactly the area") << kFirstPage << true << QString();
        QTest::newRow("one unit wider")
            << kWidePage << false
            << QStringLiteral("CMultiDialog::AddSelection() failure : sub dialog [121 X 60] too large "
                              "for area [120 X 60]!\n");
        QTest::newRow("one unit taller")
            << kTallPage << false
            << QStringLiteral("CMultiDialog::AddSelection() failure : sub dialog [120 X 61] too large "
                              "for area [120 X 60]!\n");
        QTest::newRow("no such template")
            << 0x2abc << false
            << QStringLiteral("CMultiDialog::AddSelection() failure : unable to load sub template 2ABC\n");
    }

    // Each row tries one page on a fresh dialog, then checks that a refusal is reported exactly
    // once and that the dialog still works with a good page.
    void pageSizeAgainstArea()
    {
        QFETCH(int, page);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        CMultiDialog dialog(kMain, kGroupBox, 0);
        QCOMPARE(dialog.addPage(page), accepted);
        QCOMPARE(dialog.pageCount(), accepted ? 1 : 0);
        QCOMPARE(prompter_.shown, message.isEmpty() ? QStringList() : QStringList{message});
        // A refused page leaves the dialog usable with the others.
        QVERIFY(dialog.addPage(kSecondPage));
        QVERIFY(dialog.prepare());
        // The good page has index 1 after an accepted first page and index 0 after a refused one,
        // so its index is taken from the count.
        QVERIFY(dialog.selectPage(dialog.pageCount() - 1, CMultiDialog::kReasonTabClick));
        // The dialog is not shown here. isVisibleTo() tells whether the control would appear if
        // the dialog did, where isVisible() would be false in any case.
        QVERIFY(dialog.control(9121)->isVisibleTo(&dialog));
    }

    void constructionFailures_data()
    {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<QString>("message");
        QTest::newRow("template missing")
            << 0x2aff << QStringLiteral("CMultiDialog failure : unable to load template 2AFF\n");
        // Template 9160 loads but has no group box with the id passed in. The message gives ids in
        // hexadecimal: 9102 is 238E.
        QTest::newRow("group box missing")
            << 9160 << QStringLiteral("CMultiDialog failure : group box with ID 238E not found\n");
    }

    // The constructor reports its failure through the prompter and leaves an object behind. That
    // object must refuse pages and keep its count at 0.
    void constructionFailures()
    {
        QFETCH(int, templateId);
        QFETCH(QString, message);
        CMultiDialog dialog(templateId, kGroupBox, 0);
        QCOMPARE(prompter_.shown, QStringList{message});
        QVERIFY(!dialog.addPage(kFirstPage));
        QCOMPARE(dialog.pageCount(), 0);
    }

    // These templates load and accept a page. Their faults come to light only when run() generates
    // the dialog, so they need a test apart from the construction failures.
    void generationRefused_data()
    {
        QTest::addColumn<int>("templateId");
        QTest::newRow("control without class") << 9130;
        QTest::newRow("control with an empty rectangle") << 9140;
        QTest::newRow("empty template rectangle") << 9150;
    }

    void generationRefused()
    {
        QFETCH(int, templateId);
        CMultiDialog dialog(templateId, kGroupBox, 0);
        QVERIFY(dialog.addPage(kSecondPage));
        // run() has to come back with -1 instead of waiting for the user. The message list holds
        // one entry, which also shows that construction and addPage() reported nothing.
        QCOMPARE(dialog.run(), -1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(prompter_.shown, QStringList{QStringLiteral("CMultiDialog error : unable to generate template!\n")});
    }

    // twoPages() has already called prepare(), so the set of pages is closed. A late page must be
    // reported and leave the count at 2.
    void pageAddedAfterGenerationRefused()
    {
        auto dialog = twoPages();
        QVERIFY(!dialog->addPage(kFirstPage));
        QCOMPARE(prompter_.shown.size(), 1);
        // Only the start of the message is compared; whatever stands after the parenthesis is left
        // open.
        QVERIFY(prompter_.shown.first().startsWith(QStringLiteral("CMultiDialog::AddSelection() failure : m_hWnd(")));
        QCOMPARE(dialog->pageCount(), 2);
    }

    void selectingPagesShowsOnlyTheirVisibleControls()
    {
        auto dialog = twoPages();
        // prepare() selects no page. Until selectPage() is called the index is -1 and the controls
        // of both pages stay hidden.
        QCOMPARE(dialog->currentPage(), -1);
        for (int id : kFirstIds + kSecondIds)
            QVERIFY2(!dialog->control(id)->isVisibleTo(dialog.get()), qPrintable(QString::number(id)));
        // Page controls sit in the area, moved by its top-left corner.
        QCOMPARE(dialog->control(9111)->geometry(), dialog->toPixels(QRect(7, 22, 50, 12)));
        // The first page was added without a title and still has one, while the title passed for
        // the second page is used as given.
        QCOMPARE(dialog->pageTitle(0), QStringLiteral("First"));
        QCOMPARE(dialog->pageTitle(1), QStringLiteral("Two"));

        QSignalSpy changed(dialog.get(), &CMultiDialog::pageChanged);
        QVERIFY(dialog->selectPage(0, CMultiDialog::kReasonTabClick));
        QVERIFY(dialog->control(9111)->isVisibleTo(dialog.get()));
        QVERIFY(dialog->control(9113)->isVisibleTo(dialog.get()));
        // 9112 belongs to the selected page but stays hidden, so selecting a page must not simply
        // show everything on it.
        QVERIFY(!dialog->control(9112)->isVisibleTo(dialog.get()));
        for (int id : kSecondIds)
            QVERIFY(!dialog->control(id)->isVisibleTo(dialog.get()));

        QVERIFY(dialog->selectPage(1, CMultiDialog::kReasonTabKey));
        for (int id : kFirstIds)
            QVERIFY(!dialog->control(id)->isVisibleTo(dialog.get()));
        for (int id : kSecondIds)
            QVERIFY(dialog->control(id)->isVisibleTo(dialog.get()));
        // Going back is the harder case: hiding and showing the page again must not bring up 9112,
        // which was hidden before the switch.
        QVERIFY(dialog->selectPage(0, CMultiDialog::kReasonTabClick));
        QVERIFY(!dialog->control(9112)->isVisibleTo(dialog.get()));

        // Already current: true without a change; out of range: false.
        QVERIFY(dialog->selectPage(0, CMultiDialog::kReasonTabClick));
        QVERIFY(!dialog->selectPage(2, CMultiDialog::kReasonTabClick));
        QVERIFY(!dialog->selectPage(-1, CMultiDialog::kReasonTabClick));
        // The three signals come from the changes to 0, 1 and 0. The repeated selection and the
        // two indexes out of range add none.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.at(1), (QVariantList{1, CMultiDialog::kReasonTabKey}));
        QCOMPARE(changed.at(2), (QVariantList{0, CMultiDialog::kReasonTabClick}));
    }

    void clickingATabSelectsItsPage()
    {
        auto dialog = twoPages();
        dialog->selectPage(0, CMultiDialog::kReasonTabClick);
        const QRect first = dialog->tabRect(0);
        const QRect second = dialog->tabRect(1);
        // The two tabs share the width of the base line equally and stand directly on it.
        // QRect::bottom() is the last row inside the rectangle, hence the + 1.
        QCOMPARE(first.width(), second.width());
        QCOMPARE(first.width(), dialog->control(CMultiDialog::kTabBaseLine)->width() / 2);
        QCOMPARE(second.bottom() + 1, dialog->control(CMultiDialog::kTabBaseLine)->y());

        showActive(*dialog);
        QSignalSpy changed(dialog.get(), &CMultiDialog::pageChanged);
        // A click on the tab of the current page must stay silent, so the spy is still empty
        // before the second tab is clicked.
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, first.center());
        QCOMPARE(changed.size(), 0);
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, second.center());
        QCOMPARE(dialog->currentPage(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0), (QVariantList{1, CMultiDialog::kReasonTabClick}));
        // Below the tab row is the page, not a tab.
        QTest::mouseClick(dialog.get(), Qt::LeftButton, {}, first.center() + QPoint(0, first.height()));
        // The click had the x of the first tab, so a hit test that looked at x alone would have
        // gone back to page 0.
        QCOMPARE(dialog->currentPage(), 1);
    }

    // Without the flag, Tab on the last control of a page goes on to the common controls, here OK
    // with id 1, and the current page stays as it is.
    void tabKeyLeavesThePageForTheCommonControls()
    {
        auto dialog = twoPages();
        dialog->selectPage(0, CMultiDialog::kReasonTabClick);
        showActive(*dialog);
        QWidget* ok = dialog->control(1);

        dialog->control(9113)->setFocus();
        QTest::keyClick(dialog->control(9113), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
        QCOMPARE(dialog->currentPage(), 0);

        // Back from OK lands on the current page's last control, passing
        // over the hidden page's marker.
        QTest::keyClick(ok, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog->control(9113));
        QCOMPARE(dialog->currentPage(), 0);
    }

    void tabKeyCrossesPagesWithTheFlag()
    {
        auto dialog = twoPages(CMultiDialog::kTabAcrossPages);
        dialog->selectPage(0, CMultiDialog::kReasonTabClick);
        showActive(*dialog);
        QSignalSpy changed(dialog.get(), &CMultiDialog::pageChanged);

        // 9113 is the last control of the first page. With kTabAcrossPages, Tab from it selects
        // the next page and focuses its first control, 9121, before OK gets its turn.
        dialog->control(9113)->setFocus();
        QTest::keyClick(dialog->control(9113), Qt::Key_Tab);
        QCOMPARE(dialog->currentPage(), 1);
        QCOMPARE(QApplication::focusWidget(), dialog->control(9121));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0), (QVariantList{1, CMultiDialog::kReasonTabKey}));

        // The last page's Tab goes on to OK.
        dialog->control(9122)->setFocus();
        QTest::keyClick(dialog->control(9122), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->control(1));
    }

    // Alt+G is pressed while the focus is on the first page, but it belongs to the second. The
    // dialog has to switch pages first, as a hidden control cannot take the focus, and then focus
    // 9122.
    void mnemonicOfAnotherPageSelectsIt()
    {
        auto dialog = twoPages();
        dialog->selectPage(0, CMultiDialog::kReasonTabClick);
        showActive(*dialog);
        QSignalSpy changed(dialog.get(), &CMultiDialog::pageChanged);
        dialog->control(9111)->setFocus();
        QTest::keyClick(dialog->control(9111), Qt::Key_G, Qt::AltModifier);
        QCOMPARE(dialog->currentPage(), 1);
        QCOMPARE(QApplication::focusWidget(), dialog->control(9122));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0), (QVariantList{1, CMultiDialog::kReasonMnemonic}));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included here, after
// the class definition, or the program does not link.
QTEST_MAIN(MultiDialogTest)
#include "multi_dialog_test.moc"
