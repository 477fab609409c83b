/*
 * Shows a list of which only the visible page is held, while the owner supplies items one at a
 * time: first, last, next, previous or by key. In index mode a key is the item's position, top_
 * plus the line; in value mode it is the item's own value. Keys, mouse, wheel and bar end in
 * scrolling or in loading a page, after which pageChanged sets the bars and repaints. current_ and
 * anchor_ are lines of the page and go with it, while selection_ is a key and outlives it. After
 * an owner is in place, initialise asks for the count and loads the first page.
 */
#include "chrome/vlist.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "framework/template_dialog.h"

namespace tarvelo::gui {

// Defaults of the owner's optional requests: what a plain owner can answer
// from its item lookup.
std::optional<VListItem> VListOwner::vlistByProportion(int, int)
{
    // No answer means the owner cannot place items by percentage; loadPageAtProportion then leaves
    // the page as it is.
    return std::nullopt;
}

std::optional<qint32> VListOwner::vlistValue(int controlId, qint32 key)
{
    if (const auto item = vlistByKey(controlId, key))
        return item->value;
    return std::nullopt;
}

std::optional<QString> VListOwner::vlistText(int controlId, qint32 key)
{
    if (const auto item = vlistByKey(controlId, key))
        return item->text;
    return std::nullopt;
}

int VListOwner::vlistTextLength(int controlId, qint32 key)
{
    // An empty text gives 0, an item the owner does not know gives -1.
    const auto text = vlistText(controlId, key);
    return text ? int(text->size()) : -1;
}

std::optional<VListItem> VListOwner::vlistFindText(int, const VListFind&)
{
    return std::nullopt;
}

std::optional<VListItem> VListOwner::vlistFindTextSecond(int, const VListFind&)
{
    return std::nullopt;
}

// The inner list: it paints the page and takes the focus, the keys, the
// wheel and the mouse, all handled by the control.
class VListBox final : public QWidget {
public:
    explicit VListBox(VList& list) : QWidget(&list), list_(list)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Qt no longer clears the background, so paintList has to fill the whole exposed area
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Moves arrive only while a button is held, which is all that dragging the selection
        // needs.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        list_.paintList(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override { list_.mousePressOnList(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt sends the second click of a pair as a double click and not as a press, so it is
        // handled as a press first. The owner thus hears of the selection before the double click.
        list_.mousePressOnList(event);
        if (event->button() == Qt::LeftButton && list_.lineAt(event->position().toPoint()) >= 0)
            list_.notify(vlist::DoubleClick);
    }
    void mouseMoveEvent(QMouseEvent* event) override { list_.mouseMoveOnList(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { list_.mouseReleaseOnList(event); }
    void wheelEvent(QWheelEvent* event) override { list_.wheelOnList(event); }
    void keyPressEvent(QKeyEvent* event) override { list_.keyOnList(event); }
    void focusInEvent(QFocusEvent*) override
    {
        // The focus frame and the colour group both depend on the focus, so the list is painted
        // anew.
        update();
        list_.notify(vlist::SetFocus);
    }
    void focusOutEvent(QFocusEvent*) override
    {
        update();
        list_.notify(vlist::KillFocus);
    }

private:
    VList& list_;
};

VList::VList(int controlId, quint32 style, QWidget* parent)
    : QWidget(parent), id_(controlId), style_(style)
{
    valueMode_ = style & vlist::ValueMode;
    // An owner-drawn list without HasStrings keeps no texts in its page; itemText then asks the
    // owner each time.
    hasText_ = !(style & vlist::OwnerDrawFixed) || (style & vlist::HasStrings);

    box_ = new VListBox(*this);
    // Giving the focus to the control passes it on to the inner list, where the keys are handled.
    setFocusProxy(box_);
    setFocusPolicy(Qt::StrongFocus);

    vbar_ = new QScrollBar(Qt::Vertical, this);
    // The bar counts in percent and not in lines, so it works even when the number of items is
    // unknown.
    vbar_->setRange(0, 100);
    vbar_->setSingleStep(1);
    vbar_->setPageStep(10);
    // Dragging the thumb does nothing until it is released.
    vbar_->setTracking(false);
    vbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->installEventFilter(this);
    // actionTriggered reports what the user does to the bar, so setting its value from code does
    // not scroll the list.
    connect(vbar_, &QAbstractSlider::actionTriggered, this, &VList::verticalAction);

    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setFocusPolicy(Qt::NoFocus);
    // The offset is read from the bar while painting, so a repaint is all that sideways scrolling
    // takes.
    connect(hbar_, &QAbstractSlider::valueChanged, this, [this] { repaintList(); });

    vbarShown_ = style & vlist::DisableNoScroll;
    vbar_->setEnabled(false);
    hbarShown_ = style & vlist::HorizontalScrollBar;
    hbar_->setEnabled(!(style & vlist::DisableNoScroll));
    vbar_->setVisible(vbarShown_);
    hbar_->setVisible(hbarShown_);

    autoScroll_ = new QTimer(this);
    autoScroll_->setInterval(kAutoScrollMs);
    connect(autoScroll_, &QTimer::timeout, this, &VList::autoScrollStep);

    applyColours();
    // The line height comes before the layout, which divides by it.
    measureLineHeight();
    layoutChildren();
}

VList::~VList()
{
    // The list box loses the focus as it goes; its notice must reach neither
    // this half-destroyed control nor an owner that may be gone already.
    dying_ = true;
    setFocusProxy(nullptr);
    delete box_;
    box_ = nullptr;
}

void VList::setOwner(VListOwner* owner)
{
    owner_ = owner;
    // The new owner may have a say in the line height. No items are loaded here; initialise or
    // reset does that.
    measureLineHeight();
    layoutChildren();
}

VListOwner* VList::owner() const
{
    // A dialog that keeps the items is the owner without saying so; asked at
    // use, since the dialog is not yet itself while its template is built.
    if (dying_)
        return nullptr;
    return owner_ ? owner_ : dynamic_cast<VListOwner*>(parentWidget());
}

QWidget* VList::listBox() const
{
    return box_;
}

// ---- Requests to the owner and the page ----------------------------------

void VList::askCount()
{
    VListOwner* o = owner();
    // An owner without a count, or with a negative one, leaves the total unknown as -1. Positions
    // then mean nothing, so value mode is forced; a later answer with a count restores the mode
    // the style asks for.
    const std::optional<qint32> n = o ? o->vlistCount(id_) : std::nullopt;
    if (n && *n >= 0) {
        total_ = *n;
        valueMode_ = style_ & vlist::ValueMode;
    } else {
        total_ = -1;
        valueMode_ = true;
    }
}

qint32 VList::keyAt(int line) const
{
    if (line < 0 || line >= pageSize())
        return -1;
    return valueMode_ ? page_[size_t(line)].value : top_ + line;
}

QString VList::lineText(int line) const
{
    return line >= 0 && line < pageSize() ? page_[size_t(line)].text : QString();
}

// Builds the item from which the owner finds its neighbour. The line must be on the page, as there
// is no range check; in value mode the index is -1.
VListItem VList::reference(int line) const
{
    VListItem item;
    item.value = page_[size_t(line)].value;
    item.index = valueMode_ ? -1 : top_ + line;
    return item;
}

int VList::lineOfKey(qint32 key) const
{
    if (!valueMode_) {
        // Taken in 64 bits because the difference of two 32-bit numbers may not fit in 32.
        const qint64 line = qint64(key) - top_;
        return line >= 0 && line < pageSize() ? int(line) : -1;
    }
    // Where several lines share a value, the first one is found.
    for (int i = 0; i < pageSize(); ++i)
        if (page_[size_t(i)].value == key)
            return i;
    return -1;
}

// Drops the lines together with the caret and anchor that point into them, but keeps selection_.
// When the selected item is loaded again, noteAddedLine gives it its caret back.
void VList::emptyPage()
{
    page_.clear();
    current_ = -1;
    anchor_ = -1;
    if (VListOwner* o = owner())
        o->vlistPageEmptied(id_);
}

void VList::noteAddedLine(int line)
{
    if (selection_ == -1 || keyAt(line) != selection_)
        return;
    current_ = line;
    // Only the caret's item gets its mark back; other marks of an extended selection are lost when
    // their lines leave the page.
    if (style_ & vlist::ExtendedSelection)
        page_[size_t(line)].marked = true;
}

void VList::appendItem(const VListItem& item)
{
    page_.push_back(Line{item.value, hasText_ ? item.text : QString(), false});
    noteAddedLine(pageSize() - 1);
}

void VList::prependItem(const VListItem& item)
{
    page_.insert(page_.begin(), Line{item.value, hasText_ ? item.text : QString(), false});
    --top_;
    if (current_ >= 0)
        ++current_;
    if (anchor_ >= 0)
        ++anchor_;
    noteAddedLine(0);
}

// Meant for the first or the last line, as its callers use it: in index mode a gap in the middle
// would shift the keys of the lines after it.
void VList::removeLine(int line)
{
    // The key is taken before the line goes, since afterwards the same line number would give
    // another item's key.
    const qint32 key = keyAt(line);
    page_.erase(page_.begin() + line);
    if (line == 0)
        ++top_;
    if (current_ == line)
        current_ = -1;
    else if (current_ > line)
        --current_;
    if (anchor_ == line)
        anchor_ = -1;
    else if (anchor_ > line)
        --anchor_;
    if (VListOwner* o = owner())
        o->vlistItemLeftPage(id_, key);
}

// Asks for one successor after another until the page is full or the owner has no more. It needs
// at least one line to start from.
void VList::fillDown()
{
    VListOwner* o = owner();
    while (o && !page_.empty() && pageSize() < lines_) {
        const auto item = o->vlistNext(id_, reference(pageSize() - 1));
        if (!item)
            break;
        appendItem(*item);
    }
}

void VList::fillUp()
{
    VListOwner* o = owner();
    // Upward filling runs after fillDown has come to the end of the items, so a page near the end
    // is still full.
    while (o && !page_.empty() && pageSize() < lines_) {
        const auto item = o->vlistPrevious(id_, reference(0));
        if (!item)
            break;
        prependItem(*item);
    }
}

bool VList::loadFirstPage()
{
    VListOwner* o = owner();
    if (!o || lines_ <= 0)
        return false;
    // The owner is asked before the page is emptied, so a refusal leaves the old page standing.
    const auto first = o->vlistFirst(id_);
    if (!first)
        return false;
    emptyPage();
    top_ = 0;
    appendItem(*first);
    fillDown();
    pageChanged();
    return true;
}

bool VList::loadLastPage()
{
    VListOwner* o = owner();
    if (!o || lines_ <= 0)
        return false;
    const auto last = o->vlistLast(id_);
    if (!last)
        return false;
    emptyPage();
    // fillUp lowers top_ with each line it adds. With 100 items and 10 lines it starts at 99 and
    // ends at 90, which is just where updateBars shows the bar at its end.
    if (valueMode_)
        top_ = total_ > 0 ? total_ - 1 : 0;
    else
        top_ = last->index >= 0 ? last->index : std::max(total_ - 1, 0);
    appendItem(*last);
    fillUp();
    pageChanged();
    return true;
}

bool VList::loadPageAt(qint32 key)
{
    VListOwner* o = owner();
    if (!o || lines_ <= 0)
        return false;
    const auto item = o->vlistByKey(id_, key);
    if (!item)
        return false;
    emptyPage();
    // Value mode knows no positions: a page in the middle shows as the middle.
    top_ = !valueMode_ ? key : total_ > 0 ? total_ / 2 : 0;
    appendItem(*item);
    fillDown();
    fillUp();
    pageChanged();
    return true;
}

bool VList::loadPageAtProportion(int percent)
{
    VListOwner* o = owner();
    if (!o || lines_ <= 0)
        return false;
    const auto item = o->vlistByProportion(id_, percent);
    if (!item)
        return false;
    emptyPage();
    // The inverse of the formula in updateBars: with 100 items and 10 lines, 50 percent gives 50 *
    // 91 / 100 = 45.
    top_ = total_ > 0 ? qint32(qint64(percent) * (total_ - lines_ + 1) / 100) : 0;
    appendItem(*item);
    fillDown();
    fillUp();
    pageChanged();
    return true;
}

bool VList::reloadFromFirstLine()
{
    // When all items fit, the first page shows them all and there is no place to keep.
    if (page_.empty() || (total_ >= 0 && total_ <= lines_))
        return loadFirstPage();
    // The key is passed by value, so it is still good after loadPageAt has emptied the page. If
    // that item is gone, the list starts again from the top.
    if (valueMode_)
        return loadPageAt(page_.front().value) || loadFirstPage();
    // Items may have gone from the end since the page was loaded.
    const qint32 key = total_ > 0 ? std::min(top_, total_ - 1) : top_;
    return loadPageAt(key) || loadFirstPage();
}

bool VList::scrollDownOne()
{
    VListOwner* o = owner();
    if (!o || page_.empty())
        return false;
    // The neighbour is fetched before a line is dropped, so the page stays untouched at the end of
    // the items. A page that is not yet full grows instead of losing its first line.
    const auto item = o->vlistNext(id_, reference(pageSize() - 1));
    if (!item)
        return false;
    if (pageSize() >= lines_)
        removeLine(0);
    appendItem(*item);
    return true;
}

bool VList::scrollUpOne()
{
    VListOwner* o = owner();
    if (!o || page_.empty())
        return false;
    const auto item = o->vlistPrevious(id_, reference(0));
    if (!item)
        return false;
    if (pageSize() >= lines_)
        removeLine(pageSize() - 1);
    prependItem(*item);
    return true;
}

// Positive n moves down and negative n up, line by line, until the owner runs out. The number of
// lines really moved is returned, and callers compare it with 1 to learn whether there was a
// further item.
int VList::scrollLines(int n)
{
    int done = 0;
    // Keeps the box from repainting for each step; the calls nest, so a caller's own
    // setRedraw(false) stays in force.
    setRedraw(false);
    while (done < std::abs(n) && (n > 0 ? scrollDownOne() : scrollUpOne()))
        ++done;
    setRedraw(true);
    pageChanged();
    return done;
}

// To be called after any change of the page. updateBars may show or hide a bar, which leads
// through layoutChildren back to the number of lines; laying_ there stops the circle.
void VList::pageChanged()
{
    updateBars();
    repaintList();
}

// ---- Operations ----------------------------------------------------------

void VList::initialise()
{
    measureLineHeight();
    layoutChildren();
    askCount();
    selection_ = -1;
    current_ = -1;
    if (total_ != 0)
        loadFirstPage();
    // Later layouts count as growth only from this number of lines on.
    fittedLines_ = lines_;
    pageChanged();
}

void VList::reset()
{
    // The old lines are given up first, so the owner hears that the page is empty before it is
    // asked for the new count.
    emptyPage();
    askCount();
    selection_ = -1;
    if (total_ != 0)
        loadFirstPage();
    fittedLines_ = lines_;
    pageChanged();
}

// Takes up changes in the owner's items while keeping the first line and the selected key where
// possible, unlike reset, which goes back to the top with nothing selected.
bool VList::updatePage()
{
    askCount();
    if (total_ == 0) {
        emptyPage();
        pageChanged();
        return true;
    }
    if (reloadFromFirstLine())
        return true;
    // An owner that can describe no first item has no items left.
    emptyPage();
    pageChanged();
    return false;
}

void VList::clearSelection()
{
    selection_ = -1;
    current_ = -1;
    for (Line& line : page_)
        line.marked = false;
    repaintList();
}

void VList::setCaret(int line, bool notifyOwner)
{
    current_ = line;
    // The key is noted beside the line so that the selection survives scrolling off the page. A
    // line of -1 takes the caret away but leaves the key.
    if (line >= 0)
        selection_ = keyAt(line);
    repaintList();
    if (notifyOwner)
        notify(vlist::SelChange);
}

void VList::setCurrentLine(int line, bool notifyOwner)
{
    // Exactly one line is marked afterwards. The marks are kept for single selection too, although
    // painting and selectedKeys look at them only in an extended list.
    for (int i = 0; i < pageSize(); ++i)
        page_[size_t(i)].marked = i == line;
    anchor_ = line;
    setCaret(line, notifyOwner);
}

// Moves the selection without telling the owner. The result is false when there is no such item,
// and also after clearing with key -1; First and Last make no other use of the key.
bool VList::select(VListMove move, qint32 key)
{
    if (key == -1) {
        clearSelection();
        return false;
    }
    switch (move) {
    case VListMove::First:
        if (!loadFirstPage())
            return false;
        setCurrentLine(0, false);
        return true;
    case VListMove::Last:
        if (!loadLastPage())
            return false;
        setCurrentLine(pageSize() - 1, false);
        return true;
    case VListMove::Next:
    case VListMove::Previous:
    case VListMove::Item:
        break;
    }
    // The key's own page first, so that "next" and "previous" are taken from
    // that item and not from whatever the page showed.
    int line = lineOfKey(key);
    if (line < 0 && loadPageAt(key))
        line = lineOfKey(key);
    if (line < 0)
        return false;
    if (move == VListMove::Item) {
        setCurrentLine(line, false);
        return true;
    }
    if (move == VListMove::Next) {
        // On the last line the page moves on by one and its new last line is taken; at the end of
        // the items the selection stays as it was.
        if (line < pageSize() - 1)
            setCurrentLine(line + 1, false);
        else if (scrollLines(1) == 1)
            setCurrentLine(pageSize() - 1, false);
        else
            return false;
        return true;
    }
    if (line > 0)
        setCurrentLine(line - 1, false);
    else if (scrollLines(-1) == 1)
        setCurrentLine(0, false);
    else
        return false;
    return true;
}

QList<qint32> VList::selectedKeys() const
{
    QList<qint32> keys;
    // A single selection is reported even when it is scrolled away. An extended one is read from
    // the marks, which exist only for lines on the page.
    if (!(style_ & vlist::ExtendedSelection)) {
        if (selection_ != -1)
            keys.append(selection_);
        return keys;
    }
    for (int i = 0; i < pageSize(); ++i)
        if (page_[size_t(i)].marked)
            keys.append(keyAt(i));
    return keys;
}

qint32 VList::top() const
{
    if (!valueMode_)
        return top_;
    return page_.empty() ? -1 : page_.front().value;
}

bool VList::setTop(qint32 key)
{
    const int line = lineOfKey(key);
    if (line >= 0) {
        scrollLines(line);
        return true;
    }
    return loadPageAt(key);
}

int VList::scrollDown(int n)
{
    // n counts from a full page. With 10 lines, 0 moves 10 lines, -9 moves one, and -10 or less
    // moves none.
    const int amount = n + lines_;
    return amount > 0 ? scrollLines(amount) : 0;
}

int VList::scrollUp(int n)
{
    const int amount = n + lines_;
    return amount > 0 ? scrollLines(-amount) : 0;
}

std::optional<QString> VList::itemText(qint32 key) const
{
    // The page answers for its own lines when it holds texts; for other items, or without texts,
    // the owner is asked.
    const int line = lineOfKey(key);
    if (line >= 0 && hasText_)
        return page_[size_t(line)].text;
    VListOwner* o = owner();
    return o ? o->vlistText(id_, key) : std::nullopt;
}

int VList::itemTextLength(qint32 key) const
{
    const int line = lineOfKey(key);
    if (line >= 0 && hasText_)
        return int(page_[size_t(line)].text.size());
    VListOwner* o = owner();
    return o ? o->vlistTextLength(id_, key) : -1;
}

std::optional<qint32> VList::itemValue(qint32 key) const
{
    const int line = lineOfKey(key);
    if (line >= 0)
        return page_[size_t(line)].value;
    VListOwner* o = owner();
    return o ? o->vlistValue(id_, key) : std::nullopt;
}

bool VList::setItemValue(qint32 key, qint32 value)
{
    const int line = lineOfKey(key);
    // Only a line on the page can be changed, and the owner is not told.
    if (line < 0)
        return false;
    page_[size_t(line)].value = value;
    // In value mode the value is the key: a selected line keeps its selection.
    if (line == current_)
        selection_ = keyAt(line);
    return true;
}

std::optional<QRect> VList::itemRect(qint32 key) const
{
    const int line = lineOfKey(key);
    if (line < 0)
        return std::nullopt;
    // Given in the control's coordinates, hence the box's own position; sideways scrolling is not
    // counted in.
    return QRect(box_->x(), box_->y() + line * lineHeight_, box_->width(), lineHeight_);
}

qint32 VList::foundKey(const std::optional<VListItem>& item) const
{
    if (!item)
        return -1;
    // Turns a found item into the kind of key the list uses at the moment, so that it can go
    // straight into select.
    return valueMode_ ? item->value : item->index;
}

qint32 VList::findText(const VListFind& find) const
{
    VListOwner* o = owner();
    return o ? foundKey(o->vlistFindText(id_, find)) : -1;
}

qint32 VList::findTextSecond(const VListFind& find) const
{
    VListOwner* o = owner();
    return o ? foundKey(o->vlistFindTextSecond(id_, find)) : -1;
}

qint32 VList::selectText(const VListFind& find)
{
    const qint32 key = findTextSecond(find);
    // The key is handed back only if its item could be brought onto the page and selected.
    if (key == -1 || !select(VListMove::Item, key))
        return -1;
    return key;
}

void VList::setItemHeight(int pixels)
{
    if (pixels <= 0)
        return;
    // From now on this height takes the place of the font's.
    itemHeightSet_ = pixels;
    measureLineHeight();
    layoutChildren();
    repaintList();
}

void VList::setHorizontalExtent(int pixels)
{
    // Before an extent is set, the style alone decides about the horizontal bar; afterwards
    // updateBars compares the extent with the box's width.
    extentSet_ = true;
    extent_ = std::max(pixels, 0);
    updateBars();
    repaintList();
}

void VList::setRedraw(bool on)
{
    // A counter and not a flag, so that pairs of calls can nest. Each false needs its true, and
    // the repaint comes when the counter is back at 1.
    redraw_ += on ? 1 : -1;
    if (on && redraw_ == 1)
        box_->update();
}

void VList::repaintList()
{
    if (redraw_ > 0)
        box_->update();
}

// ---- Tab stops -------------------------------------------------------------

int VList::dialogUnitsToPixels(int units, const QFont& font)
{
    // A horizontal dialog unit is a quarter of the average character width.
    return units * QFontMetrics(font).averageCharWidth() / 4;
}

void VList::setTabStops(QList<int> pixels)
{
    // nextTabStop relies on stops that are positive and in ascending order.
    pixels.removeIf([](int stop) { return stop <= 0; });
    std::sort(pixels.begin(), pixels.end());
    tabStops_ = std::move(pixels);
    repaintList();
}

void VList::setTabStopsInDialogUnits(const QList<int>& units)
{
    QList<int> pixels;
    for (int unit : units)
        pixels.append(dialogUnitsToPixels(unit, font()));
    setTabStops(std::move(pixels));
}

int VList::nextTabStop(int x) const
{
    if (tabStops_.isEmpty()) {
        // Without stops of its own the list has one every 32 units, or eight average characters.
        // The result is always past x: with a step of 56, x = 56 gives 112.
        const int step = std::max(dialogUnitsToPixels(32, font()), 1);
        return (x / step + 1) * step;
    }
    for (int stop : tabStops_)
        if (stop > x)
            return stop;
    const int last = tabStops_.last();
    // Past the last stop the last gap repeats: stops 50 and 120 have a gap of 70, so x = 130 gives
    // 190. A single stop repeats its own distance, and the minimum of 1 keeps two equal stops from
    // causing a division by zero.
    const int step = std::max(last - (tabStops_.size() > 1 ? tabStops_[tabStops_.size() - 2] : 0), 1);
    return last + ((x - last) / step + 1) * step;
}

// ---- Painting ----------------------------------------------------------------

void VList::applyColours()
{
    if (!(style_ & vlist::ThreeD))
        return;
    QPalette pal = palette();
    // All three groups are set because paintList picks one by enabled state and focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, pal.color(group, QPalette::Button));
        pal.setColor(group, QPalette::Text, pal.color(group, QPalette::ButtonText));
    }
    box_->setPalette(pal);
}

void VList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // The square where both bars meet belongs to neither of them, so the control paints it.
    if (vbarShown_ && hbarShown_)
        p.fillRect(QRect(vbar_->x(), hbar_->y(), vbar_->width(), hbar_->height()), pal.color(QPalette::Button));
    const int r = width() - 1;
    const int b = height() - 1;
    if (style_ & vlist::ThreeD) {
        // Sunken: shadow over highlight outside, frame over face inside.
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(0, 0, r - 1, 0);
        p.drawLine(0, 0, 0, b - 1);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(r, 0, r, b);
        p.drawLine(0, b, r, b);
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(1, 1, r - 2, 1);
        p.drawLine(1, 1, 1, b - 2);
        p.setPen(pal.color(QPalette::Button));
        p.drawLine(r - 1, 1, r - 1, b - 1);
        p.drawLine(1, b - 1, r - 1, b - 1);
    } else if (style_ & vlist::Border) {
        p.setPen(pal.color(QPalette::Shadow));
        p.drawRect(0, 0, r, b);
    }
}

void VList::paintList(QPainter& painter, const QRect& exposed)
{
    const QPalette& pal = box_->palette();
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
        : box_->hasFocus()                          ? QPalette::Active
                                                    : QPalette::Inactive;
    painter.fillRect(exposed, pal.color(group, QPalette::Base));
    if (lineHeight_ <= 0)
        return;
    const int dx = -hbar_->value();
    // Lines span the box or the extent, whichever is wider, so a highlight still reaches the right
    // edge after scrolling.
    const int width = std::max(box_->width(), extent_);
    const bool extended = style_ & vlist::ExtendedSelection;
    const int firstLine = std::max(exposed.top() / lineHeight_, 0);
    const int lastLine = std::min(exposed.bottom() / lineHeight_, pageSize() - 1);
    VListOwner* o = (style_ & vlist::OwnerDrawFixed) ? owner() : nullptr;
    for (int line = firstLine; line <= lastLine; ++line) {
        const Line& item = page_[size_t(line)];
        const QRect rect(dx, line * lineHeight_, width, lineHeight_);
        // An extended list shows its marks, a single selection its caret line.
        const bool selected = extended ? item.marked : line == current_;
        const bool focused = line == current_ && box_->hasFocus();
        if (style_ & vlist::OwnerDrawFixed) {
            // Without an owner an owner-drawn list shows only its background.
            if (!o)
                continue;
            // Whatever pen, font or clipping the owner sets must not carry over to the next line.
            painter.save();
            o->vlistDrawItem(id_, painter,
                             VListDrawItem{rect, line, keyAt(line), item.value, item.text, selected,
                                           focused, isEnabled()});
            painter.restore();
            continue;
        }
        if (selected)
            painter.fillRect(rect, pal.color(group, QPalette::Highlight));
        painter.setPen(pal.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        drawLineText(painter, rect.adjusted(2, 0, -2, 0), item.text);
        if (focused) {
            QStyleOptionFocusRect option;
            option.initFrom(box_);
            option.rect = rect;
            option.backgroundColor = pal.color(group, selected ? QPalette::Highlight : QPalette::Base);
            box_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, box_);
        }
    }
}

void VList::drawLineText(QPainter& painter, const QRect& rect, const QString& text) const
{
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (!(style_ & vlist::UseTabStops)) {
        QString plain = text;
        // Without tab stops a tab would have no width to go by, so it becomes a single space.
        plain.replace(QLatin1Char('\t'), QLatin1Char(' '));
        painter.drawText(rect, flags, plain);
        return;
    }
    const QFontMetrics fm(painter.font());
    const QStringList columns = text.split(QLatin1Char('\t'));
    int x = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        painter.drawText(rect.adjusted(x, 0, 0, 0), flags, columns[i]);
        // x counts from the start of the text, so columns stay in place when the list is scrolled
        // sideways. With stops 50 and 120, a first column 20 wide puts the next at 50, and one 60
        // wide puts it at 120.
        if (i + 1 < columns.size())
            x = nextTabStop(x + fm.horizontalAdvance(columns[i]));
    }
}

// ---- Geometry and the bars -------------------------------------------------

int VList::frameWidth() const
{
    if (style_ & vlist::ThreeD)
        return 2;
    return (style_ & vlist::Border) ? 1 : 0;
}

int VList::barExtent() const
{
    return QWidget::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// The reverse of the sum in placeChildren: 10 lines of 16 pixels in a 3D frame without a
// horizontal bar need 164.
int VList::heightForLines(int n) const
{
    return n * lineHeight_ + 2 * frameWidth() + (hbarShown_ ? barExtent() : 0);
}

void VList::measureLineHeight()
{
    // An owner is asked for the height once, whatever it answers. While there is none, the
    // question stays open for a later call.
    if ((style_ & vlist::OwnerDrawFixed) && !measured_) {
        if (VListOwner* o = owner()) {
            measured_ = true;
            if (const auto height = o->vlistMeasureItem(id_); height && *height > 0)
                itemHeightSet_ = *height;
        }
    }
    // At least 1, because the layout and the mouse handling divide by it.
    lineHeight_ = std::max(itemHeightSet_.value_or(QFontMetrics(font()).height()), 1);
}

void VList::placeChildren()
{
    const int fw = frameWidth();
    const int ext = barExtent();
    // Whole lines only: the control gives up the part of a line at its foot.
    // Trimmed from the height it was given, so that a bar coming and going
    // does not shrink it for good.
    if (height() != trimmedHeight_)
        requestedHeight_ = height();
    int boxHeight = requestedHeight_ - 2 * fw - (hbarShown_ ? ext : 0);
    // With a height of 205, a 3D frame and lines of 16 pixels, the box has 201, is cut to 192 for
    // 12 lines, and the control becomes 196 high. A box of one line or less is left as it is.
    if (!(style_ & vlist::NoIntegralHeight) && boxHeight > lineHeight_)
        boxHeight -= boxHeight % lineHeight_;
    trimmedHeight_ = boxHeight + 2 * fw + (hbarShown_ ? ext : 0);
    // This leads to resizeEvent and so to layoutChildren, which only notes the wish for another
    // turn while it is running.
    if (boxHeight > 0 && trimmedHeight_ != height())
        resize(width(), trimmedHeight_);
    const QRect inner = rect().adjusted(fw, fw, -fw, -fw);
    const int boxWidth = std::max(inner.width() - (vbarShown_ ? ext : 0), 0);
    boxHeight = std::max(boxHeight, 0);
    box_->setGeometry(inner.x(), inner.y(), boxWidth, boxHeight);
    vbar_->setGeometry(inner.x() + boxWidth, inner.y(), ext, boxHeight);
    hbar_->setGeometry(inner.x(), inner.y() + boxHeight, boxWidth, ext);
    vbar_->setVisible(vbarShown_);
    hbar_->setVisible(hbarShown_);
    lines_ = boxHeight / lineHeight_;
}

void VList::layoutChildren()
{
    // Bars and lines depend on each other (a horizontal bar takes a line, a
    // vertical one takes width from the extent): settle them in turns.
    if (laying_) {
        // A call from inside the loop below, through a resize or updateBars, asks for one more
        // turn instead of nesting.
        relayout_ = true;
        return;
    }
    laying_ = true;
    // The cap ends the loop even if the bars should keep bringing each other in and out.
    for (int turn = 0; turn < 4; ++turn) {
        relayout_ = false;
        placeChildren();
        fitPageToLines();
        updateBars();
        if (!relayout_)
            break;
    }
    laying_ = false;
    update();
}

void VList::fitPageToLines()
{
    // In this code askCount sets total_ to -1 or to a real count, so -2 is the state before it was
    // first asked, and there is no page to fit.
    if (total_ == -2)
        return;
    bool changed = false;
    while (pageSize() > lines_) {
        // A shrinking control gives up lines at the foot, so the first line stays in place.
        removeLine(pageSize() - 1);
        changed = true;
    }
    const bool grew = lines_ > fittedLines_;
    fittedLines_ = lines_;
    // The owner is asked for more only after a real growth and when more items may exist;
    // otherwise each layout of a short list would reload it.
    const bool moreExist = valueMode_ ? total_ != 0 : total_ > pageSize();
    if (grew && pageSize() < lines_ && moreExist)
        changed = reloadFromFirstLine() || changed;
    if (changed)
        pageChanged();
}

void VList::updateBars()
{
    bool wantVertical = true;
    bool verticalEnabled = true;
    int position = 0;
    if (total_ == -2 || (total_ >= 0 && total_ <= lines_)) {
        wantVertical = style_ & vlist::DisableNoScroll;
        verticalEnabled = false;
    } else if (total_ < 0) {
        // With the count unknown the thumb rests in the middle, leaving room to drag it either
        // way.
        position = 50;
    } else if (top_ >= total_ - lines_) {
        position = 100;
    } else if (top_ > 0) {
        // The top can be at 0 to total - lines, which is total - lines + 1 places. With 100 items,
        // 10 lines and top 45, this gives 4500 / 91 = 49.
        position = int(qint64(top_) * 100 / (total_ - lines_ + 1));
    }
    vbar_->setEnabled(verticalEnabled);
    {
        // This only shows where the page is, so listeners of the bar are not to take it for a
        // change.
        const QSignalBlocker block(vbar_);
        vbar_->setValue(position);
    }

    const bool needed = extent_ > box_->width();
    // Until an extent is set the bar stays as it is. Then it shows when the extent is wider than
    // the box, or at all times with DisableNoScroll, greyed when not needed.
    const bool wantHorizontal = extentSet_ ? needed || (style_ & vlist::DisableNoScroll)
                                           : hbarShown_;
    hbar_->setEnabled(needed);
    hbar_->setRange(0, std::max(extent_ - box_->width(), 0));
    hbar_->setPageStep(std::max(box_->width(), 1));
    hbar_->setSingleStep(std::max(QFontMetrics(font()).averageCharWidth(), 1));

    if (wantVertical != vbarShown_ || wantHorizontal != hbarShown_) {
        vbarShown_ = wantVertical;
        hbarShown_ = wantHorizontal;
        // A bar that comes or goes changes the box's size, and with it perhaps the number of
        // lines.
        layoutChildren();
    }
}

void VList::verticalAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        scrollLines(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        scrollLines(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        // A page click moves by the lines that fit and not by the bar's own percent step.
        scrollLines(lines_);
        break;
    case QAbstractSlider::SliderPageStepSub:
        scrollLines(-lines_);
        break;
    case QAbstractSlider::SliderToMinimum:
        loadFirstPage();
        break;
    case QAbstractSlider::SliderToMaximum:
        loadLastPage();
        break;
    case QAbstractSlider::SliderMove:
        // Without tracking this comes once, when the thumb is let go.
        if (!vbar_->isSliderDown())
            thumbReleased(vbar_->sliderPosition());
        break;
    default:
        break;
    }
    // The bar has already shifted its slider by its own percent step and takes over that position
    // after this signal. Setting it here makes it show where the page really is, also when nothing
    // could be loaded.
    updateBars();
}

void VList::thumbReleased(int percent)
{
    // The two ends load the first and last page directly, as rounding in the percentage might miss
    // them.
    if (percent <= 0)
        loadFirstPage();
    else if (percent >= 100)
        loadLastPage();
    else if (!valueMode_ && total_ > 0)
        loadPageAt(qint32(qint64(percent) * (total_ - lines_ + 1) / 100));
    else
        loadPageAtProportion(percent);
}

void VList::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void VList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Another font changes the line height and so the number of whole lines; the height has to
        // be measured before the layout.
        measureLineHeight();
        layoutChildren();
        repaintList();
    } else if (event->type() == QEvent::PaletteChange) {
        applyColours();
    } else if (event->type() == QEvent::StyleChange) {
        layoutChildren();
    }
    QWidget::changeEvent(event);
}

void VList::mousePressEvent(QMouseEvent* event)
{
    // Reached by clicks on the control itself, such as on its frame, which should also bring the
    // focus to the list.
    box_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

bool VList::eventFilter(QObject* watched, QEvent* event)
{
    // The bar's own wheel handling would jump by percent.
    if (watched == vbar_ && event->type() == QEvent::Wheel) {
        wheelOnList(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Input -------------------------------------------------------------------

void VList::notify(int code)
{
    if (!(style_ & vlist::Notify))
        return;
    // An owner gets notices only if the style asks for them.
    if (VListOwner* o = owner())
        o->vlistNotify(id_, code);
}

int VList::lineAt(QPoint pos) const
{
    if (pos.y() < 0 || lineHeight_ <= 0)
        return -1;
    const int line = pos.y() / lineHeight_;
    // The empty space below the last item belongs to no line.
    return line < pageSize() ? line : -1;
}

void VList::mousePressOnList(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    box_->setFocus(Qt::MouseFocusReason);
    buttonDown_ = true;
    mouseY_ = int(event->position().y());
    // The timer also starts for a press below the last item; autoScrollStep does nothing while
    // there is no caret.
    autoScroll_->start();
    const int line = lineAt(event->position().toPoint());
    if (line < 0)
        return;
    if (style_ & vlist::ExtendedSelection) {
        if (event->modifiers() & Qt::ControlModifier) {
            // Control switches one line and leaves the others, and makes it the start of the next
            // range.
            page_[size_t(line)].marked = !page_[size_t(line)].marked;
            anchor_ = line;
            setCaret(line, true);
            return;
        }
        // Shift marks the stretch from the anchor to this line and unmarks the rest; the anchor
        // stays, so another Shift click stretches anew from the same line. If the anchor has left
        // the page, the click counts as a plain one.
        if ((event->modifiers() & Qt::ShiftModifier) && anchor_ >= 0) {
            const auto [from, to] = std::minmax(anchor_, line);
            for (int i = 0; i < pageSize(); ++i)
                page_[size_t(i)].marked = i >= from && i <= to;
            setCaret(line, true);
            return;
        }
    }
    setCurrentLine(line, true);
}

void VList::mouseMoveOnList(QMouseEvent* event)
{
    if (!buttonDown_ || page_.empty())
        return;
    mouseY_ = int(event->position().y());
    // A pointer above or below the items takes the first or the last line, which is also what sets
    // autoScrollStep going.
    const int line = std::clamp(mouseY_ / lineHeight_, 0, pageSize() - 1);
    if (line != current_ && !(event->modifiers() & Qt::ControlModifier))
        setCurrentLine(line, true);
}

void VList::mouseReleaseOnList(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    buttonDown_ = false;
    autoScroll_->stop();
}

void VList::autoScrollStep()
{
    if (!buttonDown_ || page_.empty() || current_ < 0)
        return;
    const int last = pageSize() - 1;
    // A held button with the caret on the last line is enough to scroll on, even with the pointer
    // still inside. When the page has a single line it is both first and last, so the pointer has
    // to be below or above it to give the direction.
    const bool down = current_ == last && (last > 0 || mouseY_ >= lineHeight_);
    const bool up = current_ == 0 && (last > 0 || mouseY_ < 0);
    if (down && scrollLines(1) == 1)
        setCurrentLine(pageSize() - 1, true);
    else if (up && !down && scrollLines(-1) == 1)
        setCurrentLine(0, true);
}

void VList::wheelOnList(QWheelEvent* event)
{
    wheelDelta_ += event->angleDelta().y();
    // Fine wheels send less than a notch at a time, so the rest is saved up: with 120 to a notch,
    // three turns of 50 give one notch and leave 30.
    const int notches = wheelDelta_ / QWheelEvent::DefaultDeltasPerStep;
    wheelDelta_ -= notches * QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0)
        scrollLines(-notches * QApplication::wheelScrollLines());
    event->accept();
}

void VList::keyOnList(QKeyEvent* event)
{
    if (style_ & vlist::WantKeyboardInput) {
        VListOwner* o = owner();
        // The owner sees the key first and may use it up, in which case the list does not move.
        if (o && o->vlistKeyPressed(id_, event)) {
            event->accept();
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The owner is told only if the move succeeded, but the key counts as used either way and
        // does not go on to the parent.
        if (keyMove(event->key()))
            notify(vlist::SelChange);
        event->accept();
        return;
    default:
        event->ignore();
    }
}

bool VList::keyMove(int key)
{
    // Home and End need no selection to start from, unlike the other keys.
    if (key == Qt::Key_Home) {
        if (!loadFirstPage())
            return false;
        setCurrentLine(0, false);
        return true;
    }
    if (key == Qt::Key_End) {
        if (!loadLastPage())
            return false;
        setCurrentLine(pageSize() - 1, false);
        return true;
    }
    if (selection_ == -1)
        return false;
    // A selection scrolled off the page: its page comes back first.
    if (current_ < 0 && !loadPageAt(selection_))
        return false;
    if (current_ < 0)
        return false;
    const int last = pageSize() - 1;
    switch (key) {
    case Qt::Key_Down:
        if (current_ < last)
            setCurrentLine(current_ + 1, false);
        else if (scrollLines(1) == 1)
            setCurrentLine(pageSize() - 1, false);
        else
            return false;
        return true;
    case Qt::Key_Up:
        if (current_ > 0)
            setCurrentLine(current_ - 1, false);
        else if (scrollLines(-1) == 1)
            setCurrentLine(0, false);
        else
            return false;
        return true;
    case Qt::Key_PageDown:
        // lines - 1 items down, landing on the last line.
        scrollLines(current_);
        setCurrentLine(pageSize() - 1, false);
        return true;
    case Qt::Key_PageUp:
        // The mirror image: from the same place it moves 10 - 1 - 3 = 6 up, so the first line is
        // 34, nine items before 43.
        scrollLines(-(std::max(lines_, pageSize()) - 1 - current_));
        setCurrentLine(0, false);
        return true;
    default:
        return false;
    }
}

// ---- Styles and registration -------------------------------------------------

quint32 VList::styleFromNames(const QStringList& names)
{
    static const QHash<QString, quint32> bits = {
        {QStringLiteral("notify"), vlist::Notify},
        {QStringLiteral("noredraw"), vlist::NoRedraw},
        {QStringLiteral("ownerdrawfixed"), vlist::OwnerDrawFixed},
        {QStringLiteral("hasstrings"), vlist::HasStrings},
        {QStringLiteral("tabstops"), vlist::UseTabStops},
        {QStringLiteral("usetabstops"), vlist::UseTabStops},
        {QStringLiteral("nointegralheight"), vlist::NoIntegralHeight},
        {QStringLiteral("wantkeyboardinput"), vlist::WantKeyboardInput},
        {QStringLiteral("extendedsel"), vlist::ExtendedSelection},
        {QStringLiteral("extendedselection"), vlist::ExtendedSelection},
        {QStringLiteral("disablenoscroll"), vlist::DisableNoScroll},
        {QStringLiteral("3d"), vlist::ThreeD},
        {QStringLiteral("valuemode"), vlist::ValueMode},
        {QStringLiteral("hscroll"), vlist::HorizontalScrollBar},
        {QStringLiteral("border"), vlist::Border},
    };
    quint32 style = 0;
    for (const QString& name : names) {
        bool isNumber = false;
        // Base 0 also takes hexadecimal numbers with 0x, so bits can be given directly. "3d" is no
        // number in that reading and is looked up as a name; unknown names add nothing.
        const uint number = name.toUInt(&isNumber, 0);
        style |= isNumber ? quint32(number) : bits.value(name.toLower(), 0);
    }
    return style;
}

namespace {
QWidget* makeVList(const ControlDef& def, TemplateDialog& dialog)
{
    return new VList(def.id, VList::styleFromNames(def.style), &dialog);
}
} // namespace

bool registerVListClass()
{
    // The static makes the first call do the registration; later calls only return its result.
    static const bool registered = TemplateDialog::registerControlClass(QStringLiteral("VList"), &makeVList);
    return registered;
}

} // namespace tarvelo::gui
