// VList, the virtual list box, against an owner that counts every request.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

#include "chrome/vlist.h"
#include "framework/template_dialog.h"

using namespace tarvelo::gui;

namespace {

// The owner fails the test on any other id. The list in the dialog template used by the last test
// has this id too, because the same owner code serves it.
constexpr int kId = 2407;
// The page height of the fixture, on which many expected numbers rest: with 1000 items the last
// page starts at 1000 - 20 = 980.
constexpr int kLines = 20;

// Items 0 .. size-1; an item's value is never its index, so a mix-up shows.
qint32 valueOf(qint32 index)
{
    // Index 3 gives 37. Every value ends in 7 for indexes from 0 up, so a round number such as 500
    // can be an index but not a value.
    return index * 10 + 7;
}

// Holds no items but computes each one on request. The log records every call in order, while
// requests_ counts just the calls that ask for an item: the count, "left", "emptied" and "notify"
// are logged without being counted.
class FakeOwner : public VListOwner {
public:
    // countKnown off makes the owner answer "unknown" when asked for its size. valueKeys makes it
    // hand out items without an index, so their values serve as keys.
    explicit FakeOwner(qint32 size, bool countKnown = true, bool valueKeys = false)
        : size_(size), countKnown_(countKnown), valueKeys_(valueKeys)
    {
    }

    void setSize(qint32 size) { size_ = size; }
    int requests() const { return requests_; }
    // Clears the log and the request counter together, so that what follows is measured from zero.
    QStringList takeLog()
    {
        QStringList log = log_;
        log_.clear();
        requests_ = 0;
        return log;
    }
    const QStringList& log() const { return log_; }

    std::optional<qint32> vlistCount(int id) override
    {
        check(id);
        log_ << QStringLiteral("count");
        return countKnown_ ? std::optional<qint32>(size_) : std::nullopt;
    }
    std::optional<VListItem> vlistFirst(int id) override
    {
        return request(id, QStringLiteral("first"), 0);
    }
    std::optional<VListItem> vlistLast(int id) override
    {
        // With size 0 this asks for index -1, which request() turns into "no item", so an empty
        // list needs no case of its own.
        return request(id, QStringLiteral("last"), size_ - 1);
    }
    std::optional<VListItem> vlistNext(int id, const VListItem& item) override
    {
        return request(id, QStringLiteral("next %1").arg(indexOf(item)), indexOf(item) + 1);
    }
    std::optional<VListItem> vlistPrevious(int id, const VListItem& item) override
    {
        return request(id, QStringLiteral("previous %1").arg(indexOf(item)), indexOf(item) - 1);
    }
    std::optional<VListItem> vlistByKey(int id, qint32 key) override
    {
        // In value mode the key is turned back into an index: 3107 gives (3107 - 7) / 10 = 310.
        const qint32 index = valueKeys_ ? (key - 7) / 10 : key;
        // Without this check the division would round a wrong key to some real item: 500 would
        // give 49. The remainder of 493 / 10 is 3, so the key is refused.
        if (valueKeys_ && (key - 7) % 10 != 0)
            return request(id, QStringLiteral("key %1").arg(key), -1);
        return request(id, QStringLiteral("key %1").arg(key), index);
    }
    std::optional<VListItem> vlistByProportion(int id, int percent) override
    {
        // The product is taken in 64 bits because size times percent can pass the 32-bit range. 30
        // percent of 1000 gives index 300; 100 percent gives the size itself, which is past the
        // end and yields no item.
        return request(id, QStringLiteral("proportion %1").arg(percent),
                       qint32(qint64(size_) * percent / 100));
    }
    // Compares whole texts from the first item on and reads nothing but the text of the request. A
    // miss is logged and counted like a hit, through index -1.
    std::optional<VListItem> vlistFindTextSecond(int id, const VListFind& find) override
    {
        for (qint32 i = 0; i < size_; ++i)
            if (textOf(i) == find.text)
                return request(id, QStringLiteral("find %1").arg(find.text), i);
        return request(id, QStringLiteral("find %1").arg(find.text), -1);
    }

    void vlistItemLeftPage(int id, qint32 key) override
    {
        check(id);
        log_ << QStringLiteral("left %1").arg(key);
    }
    void vlistPageEmptied(int id) override
    {
        check(id);
        log_ << QStringLiteral("emptied");
    }
    void vlistNotify(int id, int code) override
    {
        check(id);
        log_ << QStringLiteral("notify %1").arg(code);
    }

    // The tab in the text gives the lists with tab stops something to expand.
    static QString textOf(qint32 index) { return QStringLiteral("Item\t%1").arg(index); }

private:
    void check(int id)
    {
        // qFail() records the failure without leaving the function, so the request is still
        // answered and the list can go on.
        if (id != kId)
            QTest::qFail("request with the wrong control id", __FILE__, __LINE__);
    }
    // Inverts valueOf() for items without an index, so the log shows indexes in both modes: the
    // item with value 9807 is logged as 980.
    qint32 indexOf(const VListItem& item) const
    {
        // The owner keeps the keys it hands out: values in value mode.
        return item.index >= 0 ? item.index : (item.value - 7) / 10;
    }
    // The common path of all item requests. It counts and logs before looking at the range, so a
    // step past either end shows in the log and counts against the limits the tests set.
    std::optional<VListItem> request(int id, const QString& what, qint32 index)
    {
        check(id);
        ++requests_;
        log_ << what;
        if (index < 0 || index >= size_)
            return std::nullopt;
        // The index is -1 in value mode, which leaves the list nothing but the value to use as a
        // key.
        return VListItem{valueOf(index), valueKeys_ ? -1 : index, textOf(index)};
    }

    qint32 size_;
    bool countKnown_;
    bool valueKeys_;
    int requests_ = 0;
    QStringList log_;
};

struct Fixture {
    // A list whose owner cannot tell the count works by values, so the owner must hand out value
    // keys in that case as well as when the style asks for them.
    Fixture(qint32 size, quint32 style = vlist::Notify, bool countKnown = true)
        : owner(size, countKnown, (style & vlist::ValueMode) || !countKnown),
          list(std::make_unique<VList>(kId, style))
    {
        list->setOwner(&owner);
        // The height is set before initialise(), so the first page is loaded with the full number
        // of lines.
        list->resize(200, list->heightForLines(kLines));
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get()))
            QTest::qFail("window not exposed", __FILE__, __LINE__);
        list->initialise();
        // Drops the calls made while starting up, so each test sees only what it causes itself.
        owner.takeLog();
    }

    // Keys go to the inner list box, the widget that has the lines, and not to the VList around
    // it.
    void key(int key) { QTest::keyClick(list->listBox(), Qt::Key(key)); }
    // Reads the keys of the loaded lines from top to bottom. Compared with range(), this catches
    // gaps, repeats and a page of the wrong length at once.
    QList<qint32> pageKeys() const
    {
        QList<qint32> keys;
        for (int i = 0; i < list->pageSize(); ++i)
            keys << list->keyAt(i);
        return keys;
    }

    // The owner is declared before the list, so it is built first and destroyed last. The list
    // holds a plain pointer to it and must not outlive it.
    FakeOwner owner;
    std::unique_ptr<VList> list;
};

// range(362, 3) gives 362, 363, 364.
QList<qint32> range(qint32 from, qint32 count)
{
    QList<qint32> keys;
    for (qint32 i = 0; i < count; ++i)
        keys << from + i;
    return keys;
}

// A dialog that keeps the items itself, as the Areas dialog does.
class OwnerDialog : public TemplateDialog, public FakeOwner {
public:
    OwnerDialog() : TemplateDialog(9105), FakeOwner(50) {}
};

} // namespace

class VListTest : public QObject {
    Q_OBJECT
private slots:
    void emptyList();
    void shortList_data();
    void shortList();
    void largeListStaysWithinAPage();
    void thumbReleaseLoadsThePageAtItsProportion();
    void barPositionFollowsTheTop_data();
    void barPositionFollowsTheTop();
    void keyMovements_data();
    void keyMovements();
    void pageDownBringsBackAnOffPageSelection();
    void notificationOrder();
    void selectMovements();
    void valueModeWithUnknownCount();
    void valueModeByStyle();
    void updatePageAfterTheListShrank();
    void itemQueries();
    void autoScrollWhileTheButtonIsHeld();
    void mouseSelectsAndDoubleClickNotifies();
    void wantKeyboardInputOffersKeysToTheOwner();
    void ownerDrawnItems();
    void horizontalExtentShowsTheBar();
    void tabStops_data();
    void tabStops();
    void threeDimensionalLook();
    void templateDialogMakesTheControl();
};

void VListTest::emptyList()
{
    // Both styles are tried because an empty list hides its bar by default, while DisableNoScroll
    // keeps the bar in view but disabled.
    for (const quint32 style : {quint32(0), quint32(vlist::DisableNoScroll)}) {
        Fixture f(0, style);
        QCOMPARE(f.list->pageSize(), 0);
        QCOMPARE(f.list->selection(), -1);
        QCOMPARE(f.list->count(), 0);
        QCOMPARE(f.list->isVerticalBarShown(), bool(style & vlist::DisableNoScroll));
        QVERIFY(!f.list->verticalBar()->isEnabled());
        // End and Down have nothing to go to. They must not invent a selection, nor report a page
        // as emptied that held no items.
        f.key(Qt::Key_End);
        f.key(Qt::Key_Down);
        QCOMPARE(f.list->selection(), -1);
        QVERIFY(!f.owner.log().contains(QStringLiteral("emptied")));
        QVERIFY(!f.list->select(VListMove::First));
    }
}

void VListTest::shortList_data()
{
    QTest::addColumn<quint32>("style");
    QTest::newRow("bar hidden") << quint32(vlist::Notify);
    QTest::newRow("bar disabled") << quint32(vlist::Notify | vlist::DisableNoScroll);
}

// Five items on twenty lines fit without scrolling. The page must stay 0 to 4 through all the
// keys, with Page Up and Page Down going straight to the first and the last item.
void VListTest::shortList()
{
    QFETCH(quint32, style);
    Fixture f(5, style);
    QCOMPARE(f.list->lines(), kLines);
    QCOMPARE(f.pageKeys(), range(0, 5));
    QCOMPARE(f.list->isVerticalBarShown(), bool(style & vlist::DisableNoScroll));
    QVERIFY(!f.list->verticalBar()->isEnabled());

    f.key(Qt::Key_End);
    QCOMPARE(f.list->selection(), 4);
    QCOMPARE(f.list->currentLine(), 4);
    QCOMPARE(f.pageKeys(), range(0, 5));
    QVERIFY(f.owner.log().endsWith(QStringLiteral("notify 1")));

    f.key(Qt::Key_PageUp);
    QCOMPARE(f.list->selection(), 0);
    f.key(Qt::Key_PageDown);
    QCOMPARE(f.list->selection(), 4);
    f.key(Qt::Key_Down);
    QCOMPARE(f.list->selection(), 4);
    QCOMPARE(f.list->top(), 0);
}

// The point of a virtual list: no single action may cost more than about a page of requests,
// however long the list. A reload needs one request for the first item found and 19 for its
// neighbours; the bound of 21 leaves one to spare.
void VListTest::largeListStaysWithinAPage()
{
    Fixture f(100000);
    const int bound = kLines + 1;
    QCOMPARE(f.pageKeys(), range(0, kLines));
    QCOMPARE(f.list->verticalBar()->value(), 0);

    // The steps share one list and run in order, so each starts from where the one before it
    // stopped. The name goes into the failure text.
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    QScrollBar* bar = f.list->verticalBar();
    const Step steps[] = {
        {"repaint", [&] { f.list->listBox()->repaint(); }},
        {"End", [&] { f.key(Qt::Key_End); }},
        {"Home", [&] { f.key(Qt::Key_Home); }},
        {"Page Down", [&] { f.key(Qt::Key_PageDown); }},
        {"Page Down again", [&] { f.key(Qt::Key_PageDown); }},
        {"Down", [&] { f.key(Qt::Key_Down); }},
        {"Up", [&] { f.key(Qt::Key_Up); }},
        {"Page Up", [&] { f.key(Qt::Key_PageUp); }},
        {"line down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"page up", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); }},
        {"bottom", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }},
        {"top", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }},
        {"thumb", [&] {
             // Press, move and release, as a user drags the thumb. The page is loaded on release.
             bar->setSliderDown(true);
             bar->setSliderPosition(64);
             bar->setSliderDown(false);
         }},
        {"scroll down a page", [&] { f.list->scrollDown(0); }},
        {"repaint again", [&] { f.list->listBox()->repaint(); }},
    };
    for (const Step& step : steps) {
        f.owner.takeLog();
        step.run();
        QVERIFY2(f.owner.requests() <= bound,
                 qPrintable(QStringLiteral("%1: %2 requests").arg(step.name).arg(f.owner.requests())));
        QCOMPARE(f.list->pageSize(), kLines);
    }

    f.owner.takeLog();
    // Painting uses the texts kept for the page, so it must not ask the owner for anything.
    f.list->listBox()->repaint();
    QCOMPARE(f.owner.requests(), 0);

    f.key(Qt::Key_End);
    QCOMPARE(f.list->selection(), 99999);
    QCOMPARE(f.list->top(), 100000 - kLines);
    // The last page has to put the bar at its very end. The proportion alone would give 99980 *
    // 100 / 99981, which is 99 in whole numbers.
    QCOMPARE(bar->value(), 100);
}

void VListTest::thumbReleaseLoadsThePageAtItsProportion()
{
    Fixture f(1000);
    QScrollBar* bar = f.list->verticalBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(20);
    bar->setSliderPosition(37);
    // Moving the thumb loads nothing, which spares the owner a page for every position passed on
    // the way.
    QCOMPARE(f.owner.requests(), 0);
    QCOMPARE(f.list->top(), 0);

    bar->setSliderDown(false);
    // 37 * (1000 - 20 + 1) / 100
    QCOMPARE(f.list->top(), 362);
    QCOMPARE(f.pageKeys(), range(362, kLines));
    QCOMPARE(f.owner.log().first(), QStringLiteral("key 362"));
    // Rounding down twice moves the bar a little: 36200 / 981 is 36, so a thumb released at 37
    // settles at 36.
    QCOMPARE(bar->value(), 362 * 100 / 981);

    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    bar->setSliderDown(false);
    // 100 * 981 / 100 would be 981, one past the last full page, so the top has to be held at 980
    // to keep twenty lines filled.
    QCOMPARE(f.list->top(), 980);
    QCOMPARE(f.pageKeys(), range(980, kLines));
    QCOMPARE(bar->value(), 100);

    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    bar->setSliderDown(false);
    QCOMPARE(f.pageKeys(), range(0, kLines));
    QCOMPARE(bar->value(), 0);
}

// The position is top * 100 / 981, rounded down: 1 gives 0 and 490 gives 49. For 980 this would
// give 99, yet the last page must show 100.
void VListTest::barPositionFollowsTheTop_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("position");
    QTest::newRow("first page") << 0 << 0;
    QTest::newRow("one line down") << 1 << 0;
    QTest::newRow("middle") << 490 << 49;
    QTest::newRow("last page") << 980 << 100;
}

void VListTest::barPositionFollowsTheTop()
{
    QFETCH(int, top);
    QFETCH(int, position);
    Fixture f(1000);
    QVERIFY(f.list->setTop(top));
    QCOMPARE(f.list->top(), top);
    QCOMPARE(f.list->verticalBar()->value(), position);
    QVERIFY(f.list->isVerticalBarShown());
    QVERIFY(f.list->verticalBar()->isEnabled());
}

// Each row gives the page and selection before a key and those expected after it, in a list of
// 1000 items with 20 lines. A selection of -1 means none.
void VListTest::keyMovements_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("newSelection");
    QTest::addColumn<int>("newTop");

    QTest::newRow("Down within the page") << 0 << 5 << int(Qt::Key_Down) << 6 << 0;
    // The next item is below the page, so the page moves by a single line and the selection stays
    // on the bottom one.
    QTest::newRow("Down on the last line scrolls") << 0 << 19 << int(Qt::Key_Down) << 20 << 1;
    QTest::newRow("Down on the last item stays") << 980 << 999 << int(Qt::Key_Down) << 999 << 980;
    QTest::newRow("Up within the page") << 100 << 105 << int(Qt::Key_Up) << 104 << 100;
    QTest::newRow("Up on the first line scrolls") << 100 << 100 << int(Qt::Key_Up) << 99 << 99;
    QTest::newRow("Up on the first item stays") << 0 << 0 << int(Qt::Key_Up) << 0 << 0;
    QTest::newRow("Page Down from the first line") << 0 << 0 << int(Qt::Key_PageDown) << 19 << 0;
    // Page Down puts the selected item on the first line and selects the last one: 5 + 19 = 24
    // with top 5. From the first line the page already stands right, so only the selection moves.
    QTest::newRow("Page Down from a middle line") << 0 << 5 << int(Qt::Key_PageDown) << 24 << 5;
    QTest::newRow("Page Down from the last line") << 0 << 19 << int(Qt::Key_PageDown) << 38 << 19;
    // 985 + 19 = 1004 is past the end, so the selection stops at 999 and the page at 980.
    QTest::newRow("Page Down near the end") << 980 << 985 << int(Qt::Key_PageDown) << 999 << 980;
    QTest::newRow("Page Up from the last line") << 100 << 119 << int(Qt::Key_PageUp) << 100 << 100;
    // The mirror of Page Down: the selected item goes to the last line and the first is selected,
    // 105 - 19 = 86.
    QTest::newRow("Page Up from a middle line") << 100 << 105 << int(Qt::Key_PageUp) << 86 << 86;
    QTest::newRow("Page Up near the start") << 0 << 5 << int(Qt::Key_PageUp) << 0 << 0;
    QTest::newRow("Home") << 500 << 510 << int(Qt::Key_Home) << 0 << 0;
    QTest::newRow("End") << 500 << 510 << int(Qt::Key_End) << 999 << 980;
    // The selected item is first brought back as the top line, then the key acts from there: 5
    // becomes the top and 6 is selected.
    QTest::newRow("Down from off the page") << 500 << 5 << int(Qt::Key_Down) << 6 << 5;
    QTest::newRow("Up from off the page") << 0 << 500 << int(Qt::Key_Up) << 499 << 499;
    // Keys that move relative to the selection do nothing without one, and the page stays too. End
    // needs no starting point and works as usual.
    QTest::newRow("Down without a selection") << 40 << -1 << int(Qt::Key_Down) << -1 << 40;
    QTest::newRow("Page Up without a selection") << 40 << -1 << int(Qt::Key_PageUp) << -1 << 40;
    QTest::newRow("End without a selection") << 40 << -1 << int(Qt::Key_End) << 999 << 980;
}

void VListTest::keyMovements()
{
    QFETCH(int, top);
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, newSelection);
    QFETCH(int, newTop);

    Fixture f(1000);
    // The order matters: select() brings the item onto the page, and setTop() then moves the page
    // without touching the selection. That is how the rows with a selection off the page come
    // about.
    if (selected >= 0) {
        QVERIFY(f.list->select(VListMove::Item, selected));
        QVERIFY(f.list->setTop(top));
    } else {
        QVERIFY(f.list->setTop(top));
    }
    QCOMPARE(f.list->top(), top);
    f.owner.takeLog();

    f.key(key);
    QCOMPARE(f.list->selection(), newSelection);
    QCOMPARE(f.list->top(), newTop);
    QCOMPARE(f.pageKeys(), range(newTop, kLines));
    QCOMPARE(f.list->currentLine(), newSelection == -1 ? -1 : newSelection - newTop);
    // The owner is told once if the selection changed and not at all if it stayed.
    const bool moved = newSelection != selected;
    QCOMPARE(f.owner.log().count(QStringLiteral("notify 1")), moved ? 1 : 0);
    // The notification must be the last call, so that the owner finds the new page complete when
    // it reacts.
    if (moved)
        QCOMPARE(f.owner.log().last(), QStringLiteral("notify 1"));
    // Twice the usual bound, because a key may first bring back the page of the selected item and
    // then move on from it.
    QVERIFY(f.owner.requests() <= 2 * (kLines + 1));
}

void VListTest::pageDownBringsBackAnOffPageSelection()
{
    Fixture f(1000);
    QVERIFY(f.list->select(VListMove::Item, 5));
    // The argument is added to the page height: 0 scrolls 20 lines, and 3 - 20 would scroll 3. The
    // result is the number of lines moved.
    QCOMPARE(f.list->scrollDown(0), kLines);
    QCOMPARE(f.list->scrollDown(0), kLines);
    QCOMPARE(f.list->top(), 40);
    // Scrolling leaves the selection alone. It keeps its key, 5, but has no line any more.
    QVERIFY(f.list->isSelectionOffPage());
    QCOMPARE(f.list->selection(), 5);
    QCOMPARE(f.list->currentLine(), -1);
    f.owner.takeLog();

    f.key(Qt::Key_PageDown);
    const QStringList log = f.owner.log();
    // The list finds the selected item by its key before it gives up the old page, then fills the
    // new one downwards from it.
    QCOMPARE(log.mid(0, 3), (QStringList{"key 5", "emptied", "next 5"}));
    QCOMPARE(f.list->top(), 5);
    // 5 + 19 = 24: the item brought back is the top line and the selection goes to the last one.
    QCOMPARE(f.list->selection(), 24);
    QCOMPARE(f.list->currentLine(), kLines - 1);
    QVERIFY(!f.list->isSelectionOffPage());
    QVERIFY(f.owner.requests() <= kLines + 1);
}

void VListTest::notificationOrder()
{
    Fixture f(1000);
    // 20 + (3 - 20) = 3 lines.
    QCOMPARE(f.list->scrollDown(3 - kLines), 3);
    // For each line, the new item is requested first and the one at the far end is dropped
    // afterwards. The owner hears the key that left, so it could release what it holds for that
    // item.
    QCOMPARE(f.owner.takeLog(),
             (QStringList{"next 19", "left 0", "next 20", "left 1", "next 21", "left 2"}));

    // The page is now 3 to 22. Going up, items come in at the top and leave at the bottom.
    QCOMPARE(f.list->scrollUp(2 - kLines), 2);
    QCOMPARE(f.owner.takeLog(),
             (QStringList{"previous 3", "left 22", "previous 2", "left 21"}));

    // Every reload starts with the page emptied; only then come the items.
    f.key(Qt::Key_End);
    QStringList log = f.owner.takeLog();
    // The item the new page is built from is requested while the old page still stands; "emptied"
    // follows, and then the remaining items.
    QCOMPARE(log.mid(0, 3), (QStringList{"last", "emptied", "previous 999"}));
    QCOMPARE(log.count(QStringLiteral("emptied")), 1);
    // A reload reports the page as a whole, with one "emptied" and no "left" for single lines.
    QVERIFY(!log.join(' ').contains(QStringLiteral("left")));

    // reset() drops the page, asks for the count again and then loads from the first item. That
    // load reports "emptied" once more.
    f.list->reset();
    log = f.owner.takeLog();
    QCOMPARE(log.mid(0, 4), (QStringList{"emptied", "count", "first", "emptied"}));

    // A smaller control drops its last lines, bottom first.
    f.list->resize(200, f.list->heightForLines(17));
    QCOMPARE(f.list->lines(), 17);
    // Shrinking costs no item request, since the lines that remain are already loaded.
    QCOMPARE(f.owner.takeLog(), (QStringList{"left 19", "left 18", "left 17"}));
    // A taller one reloads the page from its first item.
    f.list->resize(200, f.list->heightForLines(kLines));
    QCOMPARE(f.list->lines(), kLines);
    QCOMPARE(f.owner.log().mid(0, 2), (QStringList{"key 0", "emptied"}));
    QCOMPARE(f.pageKeys(), range(0, kLines));
}

void VListTest::selectMovements()
{
    Fixture f(1000);
    QVERIFY(f.list->select(VListMove::Last));
    QCOMPARE(f.list->selection(), 999);
    QVERIFY(f.list->select(VListMove::First));
    QCOMPARE(f.list->selection(), 0);

    // The item near the end: its page is the last one, with the item on it.
    QVERIFY(f.list->select(VListMove::Item, 995));
    QCOMPARE(f.list->selection(), 995);
    QCOMPARE(f.list->top(), 980);
    QCOMPARE(f.list->currentLine(), 15);

    // There is no item after 999. The call fails and leaves the earlier selection in place.
    QVERIFY(f.list->select(VListMove::Next, 999) == false);
    QCOMPARE(f.list->selection(), 995);
    QVERIFY(f.list->select(VListMove::Previous, 980));
    QCOMPARE(f.list->selection(), 979);
    // 979 is one line above the page, so it becomes the new top line.
    QCOMPARE(f.list->top(), 979);

    // "Next" from an item off the page is the item after it, not a line of
    // whatever page was showing.
    QVERIFY(f.list->select(VListMove::Next, 300));
    QCOMPARE(f.list->selection(), 301);
    // The reference item 300 became the top line, with the selected item right below it.
    QCOMPARE(f.list->top(), 300);
    QVERIFY(f.list->select(VListMove::Previous, 700));
    QCOMPARE(f.list->selection(), 699);

    // An unknown key leaves the selection as it was, while -1 clears it. Both return false, so the
    // result does not tell the two apart.
    QVERIFY(!f.list->select(VListMove::Item, 5000));
    QCOMPARE(f.list->selection(), 699);
    QVERIFY(!f.list->select(VListMove::Item, -1));
    QCOMPARE(f.list->selection(), -1);
    QCOMPARE(f.list->currentLine(), -1);
    // Selecting from code sends no notification although the style asks for them; those are for
    // the user's own keys and clicks.
    QVERIFY(!f.owner.log().contains(QStringLiteral("notify 1")));

    // Selects through the owner's search. A text that is not found returns -1 and keeps the
    // selection.
    QCOMPARE(f.list->selectText(VListFind{0, -1, FakeOwner::textOf(640)}), 640);
    QCOMPARE(f.list->selection(), 640);
    QCOMPARE(f.list->selectText(VListFind{0, -1, QStringLiteral("nothing")}), -1);
    QCOMPARE(f.list->selection(), 640);
    // This owner answers just the second search, so findText() has nothing to report for a text
    // that findTextSecond() finds at 3.
    QCOMPARE(f.list->findText(VListFind{0, -1, FakeOwner::textOf(3)}), -1);
    QCOMPARE(f.list->findTextSecond(VListFind{0, -1, FakeOwner::textOf(3)}), 3);
}

// The owner cannot tell its size, so the list has neither a count nor positions to work with. It
// uses values as keys and must still scroll, select and reach the end.
void VListTest::valueModeWithUnknownCount()
{
    Fixture f(1000, vlist::Notify, false);
    QVERIFY(f.list->isValueMode());
    QCOMPARE(f.list->count(), -1);
    QCOMPARE(f.list->keyAt(0), valueOf(0));
    QCOMPARE(f.list->top(), valueOf(0));
    QVERIFY(f.list->isVerticalBarShown());
    // With the count unknown, a true position cannot be worked out. The bar rests in the middle,
    // which leaves room to drag it both ways.
    QCOMPARE(f.list->verticalBar()->value(), 50);

    QScrollBar* bar = f.list->verticalBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(30);
    bar->setSliderDown(false);
    // On release the list passes the percentage to the owner, which picks the item: 30 percent of
    // 1000 is index 300, value 3007.
    QCOMPARE(f.owner.log().mid(0, 2), (QStringList{"proportion 30", "emptied"}));
    QCOMPARE(f.list->keyAt(0), valueOf(300));
    QCOMPARE(f.list->pageSize(), kLines);
    // The bar goes back to the middle after the jump, since 30 would claim a position the list
    // does not know.
    QCOMPARE(bar->value(), 50);

    // Keys, the selection and the top are values.
    QVERIFY(f.list->select(VListMove::Item, valueOf(310)));
    QCOMPARE(f.list->selection(), valueOf(310));
    f.key(Qt::Key_Down);
    QCOMPARE(f.list->selection(), valueOf(311));
    QVERIFY(f.list->setTop(valueOf(305)));
    QCOMPARE(f.list->top(), valueOf(305));
    QCOMPARE(f.list->itemValue(valueOf(306)).value_or(-1), valueOf(306));

    f.key(Qt::Key_End);
    QCOMPARE(f.list->selection(), valueOf(999));
    QCOMPARE(f.list->top(), valueOf(980));
    f.owner.takeLog();
    // 20 - 20 + 1 = 1 line. The log shows index 980 since the owner works it out from the value.
    f.list->scrollUp(-kLines + 1);
    QCOMPARE(f.owner.log().first(), QStringLiteral("previous 980"));
    QCOMPARE(f.list->top(), valueOf(979));
}

// Here the values are keys by choice and the count is known, so the bar can follow the list,
// unlike with an unknown count.
void VListTest::valueModeByStyle()
{
    Fixture f(1000, vlist::ValueMode);
    QVERIFY(f.list->isValueMode());
    QCOMPARE(f.list->count(), 1000);
    QCOMPARE(f.list->keyAt(3), valueOf(3));
    QCOMPARE(f.list->verticalBar()->value(), 0);
    f.key(Qt::Key_End);
    QCOMPARE(f.list->selection(), valueOf(999));
    QCOMPARE(f.list->verticalBar()->value(), 100);
    QVERIFY(f.list->select(VListMove::Item, valueOf(500)));
    QCOMPARE(f.list->keyAt(0), valueOf(500));
    // 50000 / 981 is 50 in whole numbers. The position is counted from the item's place, 500, and
    // not from its value, 5007.
    QCOMPARE(f.list->verticalBar()->value(), 500 * 100 / 981);
    // 500 is an index and not a value of this list, so it must not be taken for a key.
    QVERIFY(!f.list->select(VListMove::Item, 500));
}

// The owner's list gets shorter behind the back of the control. updatePage() has to read the count
// again and find a page that still exists.
void VListTest::updatePageAfterTheListShrank()
{
    Fixture f(1000);
    QVERIFY(f.list->setTop(900));
    f.owner.setSize(910);
    QVERIFY(f.list->updatePage());
    QCOMPARE(f.list->count(), 910);
    // Items 900 to 909 would fill half the page, so the top moves back to 910 - 20 = 890.
    QCOMPARE(f.list->top(), 890);
    QCOMPARE(f.pageKeys(), range(890, kLines));

    // Gone below the page's first item: the page ends at the new last item.
    f.owner.setSize(300);
    QVERIFY(f.list->updatePage());
    QCOMPARE(f.pageKeys(), range(280, kLines));

    // Seven items fit on the page, so the list starts at 0 and the bar goes away.
    f.owner.setSize(7);
    QVERIFY(f.list->updatePage());
    QCOMPARE(f.pageKeys(), range(0, 7));
    QVERIFY(!f.list->isVerticalBarShown());

    f.owner.takeLog();
    f.owner.setSize(0);
    QVERIFY(f.list->updatePage());
    QCOMPARE(f.list->pageSize(), 0);
    // With a count of 0 the list asks for no item at all and just reports the page as emptied.
    QCOMPARE(f.owner.log(), (QStringList{"count", "emptied"}));
}

void VListTest::itemQueries()
{
    Fixture f(1000);
    QVERIFY(f.list->setTop(100));
    f.owner.takeLog();
    QCOMPARE(f.list->itemText(105).value_or(QString()), FakeOwner::textOf(105));
    QCOMPARE(f.list->itemTextLength(105), int(FakeOwner::textOf(105).size()));
    QCOMPARE(f.list->itemValue(105).value_or(-1), valueOf(105));
    // Items on the page are answered from what the list keeps, without asking the owner.
    QCOMPARE(f.owner.requests(), 0);

    // Items off the page are fetched from the owner for the answer alone; the page stays where it
    // is, as the check of the top below shows.
    QCOMPARE(f.list->itemText(5).value_or(QString()), FakeOwner::textOf(5));
    QCOMPARE(f.list->itemValue(6).value_or(-1), valueOf(6));
    QCOMPARE(f.list->itemTextLength(7), int(FakeOwner::textOf(7).size()));
    QVERIFY(!f.list->itemText(5000));
    QCOMPARE(f.list->itemTextLength(5000), -1);
    QCOMPARE(f.list->top(), 100);

    const std::optional<QRect> rect = f.list->itemRect(103);
    QVERIFY(rect);
    // 103 is the fourth line of a page that starts at 100. The list box's own offset is added
    // because the rectangle is in the coordinates of the VList.
    QCOMPARE(rect->top(), f.list->listBox()->y() + 3 * f.list->itemHeight());
    QCOMPARE(rect->height(), f.list->itemHeight());
    QVERIFY(!f.list->itemRect(5));

    // The new value is stored in the line, so it works for loaded items and fails for item 5,
    // which has no line.
    QVERIFY(f.list->setItemValue(104, 42));
    QCOMPARE(f.list->itemValue(104).value_or(-1), 42);
    QVERIFY(!f.list->setItemValue(5, 42));

    // Set top scrolls when the item is on the page.
    f.owner.takeLog();
    QVERIFY(f.list->setTop(110));
    // 110 is already loaded, so the list scrolls ten lines from its last item, 119, and keeps the
    // other half of the page. A reload would have begun with a key request.
    QCOMPARE(f.owner.log().first(), QStringLiteral("next 119"));
    QCOMPARE(f.list->top(), 110);
    QVERIFY(!f.list->setTop(2000));
    QCOMPARE(f.list->top(), 110);
}

// Holding the button on the last or the first line scrolls by a timer, and the selection moves
// along with the page.
void VListTest::autoScrollWhileTheButtonIsHeld()
{
    Fixture f(1000);
    QWidget* box = f.list->listBox();
    const int h = f.list->itemHeight();
    // The middle of the last line, so that rounding at a line's edge cannot pick its neighbour.
    const QPoint lastLine(10, (kLines - 1) * h + h / 2);
    QTest::mousePress(box, Qt::LeftButton, {}, lastLine);
    QCOMPARE(f.list->selection(), kLines - 1);
    // Waits for several timer steps but leaves the pace open, with five seconds as the limit for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(f.list->top() >= 3, 5000);
    QCOMPARE(f.list->currentLine(), kLines - 1);
    QCOMPARE(f.list->selection(), f.list->top() + kLines - 1);
    QTest::mouseRelease(box, Qt::LeftButton, {}, lastLine);
    const qint32 top = f.list->top();
    // Three timer periods without a move show that the release stopped the scrolling.
    QTest::qWait(3 * VList::kAutoScrollMs);
    QCOMPARE(f.list->top(), top);

    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, h / 2));
    QTRY_VERIFY_WITH_TIMEOUT(f.list->top() < top - 1, 5000);
    QCOMPARE(f.list->currentLine(), 0);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, h / 2));

    // A line in the middle does not scroll.
    QVERIFY(f.list->setTop(500));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 5 * h + h / 2));
    QTest::qWait(3 * VList::kAutoScrollMs);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(10, 5 * h + h / 2));
    QCOMPARE(f.list->top(), 500);
    QCOMPARE(f.list->selection(), 505);
}

void VListTest::mouseSelectsAndDoubleClickNotifies()
{
    Fixture f(1000);
    const int h = f.list->itemHeight();
    f.owner.takeLog();
    QTest::mouseClick(f.list->listBox(), Qt::LeftButton, {}, QPoint(10, 2 * h + 1));
    QCOMPARE(f.list->selection(), 2);
    QVERIFY(f.owner.log().contains(QStringLiteral("notify 1")));
    // Code 2 stands for the double click, next to code 1 for a changed selection.
    QTest::mouseDClick(f.list->listBox(), Qt::LeftButton, {}, QPoint(10, 2 * h + 1));
    QVERIFY(f.owner.log().contains(QStringLiteral("notify 2")));

    // Without the notify style the owner hears nothing of it.
    Fixture quiet(1000, 0);
    QTest::mouseClick(quiet.list->listBox(), Qt::LeftButton, {}, QPoint(10, 2 * h + 1));
    quiet.key(Qt::Key_Down);
    // The click selected 2 and Down moved on to 3, so the list itself works the same without the
    // notifications.
    QCOMPARE(quiet.list->selection(), 3);
    QVERIFY(!quiet.owner.log().join(' ').contains(QStringLiteral("notify")));

    // The wheel scrolls lines, not percent of the list.
    const int lines = QApplication::wheelScrollLines();
    const QPointF at(10, 10);
    QWheelEvent down(at, quiet.list->listBox()->mapToGlobal(at), {}, QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(quiet.list->listBox(), &down);
    // One wheel notch, 120 units, moves by the number of lines set for the application. On a bar
    // that runs from 0 to 100, one step of its own would be ten items of this list.
    QCOMPARE(quiet.list->top(), lines);
    // The same over the scroll bar, which would otherwise handle the wheel itself and move in
    // percent.
    QWheelEvent up(at, quiet.list->verticalBar()->mapToGlobal(at), {}, QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(quiet.list->verticalBar(), &up);
    QCOMPARE(quiet.list->top(), 0);
    // The wheel moves the page and leaves the selection where it was.
    QCOMPARE(quiet.list->selection(), 3);

    // Extended selection: a range with Shift, one more with Control.
    Fixture ext(1000, vlist::ExtendedSelection);
    QTest::mouseClick(ext.list->listBox(), Qt::LeftButton, {}, QPoint(10, 1 * h + 1));
    QTest::mouseClick(ext.list->listBox(), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 3 * h + 1));
    QTest::mouseClick(ext.list->listBox(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 6 * h + 1));
    // Shift extends from the first click, 1 to 3, and Control adds 6 without clearing them. The
    // current selection is the item clicked last.
    QCOMPARE(ext.list->selectedKeys(), (QList<qint32>{1, 2, 3, 6}));
    QCOMPARE(ext.list->selection(), 6);
}

namespace {
class KeyOwner : public FakeOwner {
public:
    using FakeOwner::FakeOwner;
    // Returning true tells the list that the key has been dealt with. Down is taken here and all
    // other keys are left to the list.
    bool vlistKeyPressed(int, QKeyEvent* event) override
    {
        return event->key() == Qt::Key_Down;
    }
};
} // namespace

void VListTest::wantKeyboardInputOffersKeysToTheOwner()
{
    KeyOwner owner(100);
    VList list(kId, vlist::WantKeyboardInput);
    list.setOwner(&owner);
    list.resize(200, list.heightForLines(10));
    list.initialise();
    QVERIFY(list.select(VListMove::Item, 3));
    QTest::keyClick(list.listBox(), Qt::Key_Down);
    // The owner took Down, so the selection stays at 3. Up is offered too but not taken, and the
    // list moves to 2 itself.
    QCOMPARE(list.selection(), 3);
    QTest::keyClick(list.listBox(), Qt::Key_Up);
    QCOMPARE(list.selection(), 2);
}

namespace {
// Sets an item height of 30 pixels and records which items it was asked to draw and which of them
// were marked as selected.
class DrawingOwner : public FakeOwner {
public:
    using FakeOwner::FakeOwner;
    std::optional<int> vlistMeasureItem(int) override { return 30; }
    void vlistDrawItem(int, QPainter& painter, const VListDrawItem& item) override
    {
        drawn.append(item.key);
        if (item.selected)
            selected.append(item.key);
        painter.fillRect(item.rect, Qt::red);
    }
    QList<qint32> drawn;
    QList<qint32> selected;
};
} // namespace

void VListTest::ownerDrawnItems()
{
    DrawingOwner owner(100);
    VList list(kId, vlist::OwnerDrawFixed);
    list.setOwner(&owner);
    // The height is known as soon as the owner is set, before initialise(), so the size given next
    // can be worked out in lines of 30.
    QCOMPARE(list.itemHeight(), 30);
    // 127 pixels hold four whole lines with 7 left over. Both lists here start from this height.
    list.resize(200, 30 * 4 + 7);
    list.initialise();
    // Trimmed to whole lines.
    QCOMPARE(list.height(), 30 * 4);
    QCOMPARE(list.lines(), 4);
    QCOMPARE(list.pageSize(), 4);
    // Without has-strings the items carry no text.
    QCOMPARE(list.lineText(0), QString());
    QVERIFY(list.select(VListMove::Item, 2));
    // grab() paints the widget without showing it, which gives one controlled paint of each line.
    list.grab();
    QCOMPARE(owner.drawn, (QList<qint32>{0, 1, 2, 3}));
    QCOMPARE(owner.selected, (QList<qint32>{2}));
    // Four requests filled the page. Selecting a loaded item and painting added none.
    QCOMPARE(owner.requests(), 4);

    // HasStrings keeps the texts although the owner draws, and NoIntegralHeight leaves the 7 spare
    // pixels. They do not count as a line.
    VList tall(kId, vlist::OwnerDrawFixed | vlist::HasStrings | vlist::NoIntegralHeight);
    tall.setOwner(&owner);
    tall.resize(200, 30 * 4 + 7);
    tall.initialise();
    QCOMPARE(tall.height(), 30 * 4 + 7);
    QCOMPARE(tall.lines(), 4);
    QCOMPARE(tall.lineText(1), FakeOwner::textOf(1));
}

void VListTest::horizontalExtentShowsTheBar()
{
    Fixture f(1000);
    QVERIFY(!f.list->isHorizontalBarShown());
    f.owner.takeLog();
    f.list->setHorizontalExtent(2000);
    QCOMPARE(f.list->horizontalExtent(), 2000);
    QVERIFY(f.list->isHorizontalBarShown());
    // The bar scrolls over the part that does not fit, so its range ends at the extent minus the
    // visible width.
    QCOMPARE(f.list->horizontalBar()->maximum(), 2000 - f.list->listBox()->width());
    // The bar took the room of the last line or two.
    QVERIFY(f.list->lines() < kLines);
    QCOMPARE(f.list->pageSize(), f.list->lines());
    // Lines lost to the bar are dropped from the page, and the owner is told as with any other
    // shrinking.
    QVERIFY(f.owner.log().contains(QStringLiteral("left 19")));

    // An extent narrower than the box needs no bar. Its room goes back to the lines, and the page
    // has to be filled up to twenty again.
    f.list->setHorizontalExtent(10);
    QVERIFY(!f.list->isHorizontalBarShown());
    QCOMPARE(f.list->lines(), kLines);
    QCOMPARE(f.pageKeys(), range(0, kLines));

    // With DisableNoScroll the horizontal bar stays in view from the start, so changing the extent
    // merely enables or disables it.
    Fixture disabled(1000, vlist::DisableNoScroll | vlist::HorizontalScrollBar);
    QVERIFY(disabled.list->isHorizontalBarShown());
    QVERIFY(!disabled.list->horizontalBar()->isEnabled());
    disabled.list->setHorizontalExtent(10);
    QVERIFY(disabled.list->isHorizontalBarShown());
    disabled.list->setHorizontalExtent(5000);
    QVERIFY(disabled.list->horizontalBar()->isEnabled());
}

void VListTest::tabStops_data()
{
    QTest::addColumn<QList<int>>("stops");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    QTest::newRow("first of several") << QList<int>{40, 100} << 0 << 40;
    // A text that ends exactly on a stop moves on to the next one, otherwise the tab would have no
    // width.
    QTest::newRow("on a stop goes on") << QList<int>{40, 100} << 40 << 100;
    // Past the last stop the gap between the last two is repeated: 100 + 60 = 160 is the first
    // stop after 130.
    QTest::newRow("past the last repeats the last gap") << QList<int>{40, 100} << 130 << 160;
    // A single stop counts as a gap from 0, giving 40, 80, 120.
    QTest::newRow("one stop repeats") << QList<int>{40} << 90 << 120;
    // The stops have to be put in order first; taken as given, the last gap would come out
    // negative.
    QTest::newRow("unsorted") << QList<int>{100, 40} << 50 << 100;
}

void VListTest::tabStops()
{
    QFETCH(QList<int>, stops);
    QFETCH(int, x);
    QFETCH(int, expected);
    VList list(kId, vlist::UseTabStops);
    list.setTabStops(stops);
    QCOMPARE(list.nextTabStop(x), expected);

    // None set: every 32 dialog units.
    VList plain(kId, vlist::UseTabStops);
    // Dialog units depend on the font, so the expected step is computed from the list's own font
    // instead of being a fixed number of pixels.
    const int step = VList::dialogUnitsToPixels(32, plain.font());
    QCOMPARE(plain.nextTabStop(0), step);
    QCOMPARE(plain.nextTabStop(step + 1), 2 * step);
    plain.setTabStopsInDialogUnits({16});
    QCOMPARE(plain.nextTabStop(0), VList::dialogUnitsToPixels(16, plain.font()));
}

void VListTest::threeDimensionalLook()
{
    Fixture f(1000, vlist::ThreeD);
    const QPalette pal = f.list->palette();
    // The frame is two pixels wide, so the list box starts at 2.
    QCOMPARE(f.list->listBox()->x(), 2);
    QCOMPARE(f.list->listBox()->palette().color(QPalette::Base), pal.color(QPalette::Button));
    QCOMPARE(f.list->listBox()->palette().color(QPalette::Text), pal.color(QPalette::ButtonText));
    const QImage image = f.list->grab().toImage();
    const int r = image.width() - 1;
    const int b = image.height() - 1;
    // Points away from the corners are sampled, where the sides do not meet. The outer edge is
    // dark on top and light on the right, the inner one shadow on top and button colour at the
    // bottom, which makes the list look sunken.
    QCOMPARE(image.pixel(5, 0), pal.color(QPalette::Dark).rgb());
    QCOMPARE(image.pixel(r, 5), pal.color(QPalette::Light).rgb());
    QCOMPARE(image.pixel(5, 1), pal.color(QPalette::Shadow).rgb());
    QCOMPARE(image.pixel(5, b - 1), pal.color(QPalette::Button).rgb());
    // heightForLines() has to include the frame, or the two edges would cost the list a line.
    QCOMPARE(f.list->lines(), kLines);
}

void VListTest::templateDialogMakesTheControl()
{
    // Registering twice must succeed both times, so that callers need not know whether somebody
    // has done it before.
    QVERIFY(registerVListClass());
    QVERIFY(registerVListClass());
    // A second factory for the name changes nothing.
    QVERIFY(TemplateDialog::registerControlClass(
        QStringLiteral("vlist"), [](const ControlDef&, TemplateDialog&) -> QWidget* { return nullptr; }));

    // Created after the registration, because the template names the control class and the dialog
    // needs the factory to build it.
    OwnerDialog dialog;
    auto* list = dialog.control<VList>(2407);
    // The second factory returns null, so a list here also proves that the first one was kept.
    QVERIFY(list);
    QCOMPARE(list->controlId(), 2407);
    QCOMPARE(list->style(), quint32(vlist::Notify | vlist::UseTabStops | vlist::ThreeD | 0x1000));
    // The dialog keeps the items: it is the owner without being told.
    QCOMPARE(list->owner(), static_cast<VListOwner*>(&dialog));
    list->initialise();
    QVERIFY(list->lines() > 0);
    QCOMPARE(list->keyAt(0), 0);
    QCOMPARE(list->count(), 50);
    QCOMPARE(list->lineText(1), FakeOwner::textOf(1));
    list->setTabStopsInDialogUnits({40});
    // The list and the dialog each convert units by themselves. Equal results keep the tab stops
    // in line with controls placed by the template.
    QCOMPARE(VList::dialogUnitsToPixels(40, list->font()),
             dialog.toPixels(QRect(0, 0, 40, 8)).width());
}

// The test class with Q_OBJECT stands in this .cpp file, so its moc output is included right after
// and not compiled on its own.
QTEST_MAIN(VListTest)
#include "vlist_test.moc"
