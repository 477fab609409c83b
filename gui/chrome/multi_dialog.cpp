/*
 * Merges a main template and several page templates into a single dialog, then shows one page at a
 * time by hiding and showing widgets. The constructor loads the main template, addPage splices
 * pages into it, and run or prepare builds the widgets, after which no page can be added. One
 * index names the same item in combined_.controls, items_ and itemWidgets(), and a Page is a run
 * of those indexes ending in its end marker. Focus code works on index ranges: main controls
 * before the pages, the pages, main controls after them. Tab clicks, mnemonics and Tab keys change
 * pages through selectPage.
 */
#include "chrome/multi_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "framework/message_box.h"

namespace tarvelo::gui {

namespace {

const QString kEndMarkerClass = QStringLiteral("multidialog-endmarker");
constexpr int kCorner = 4; // the cut of a tab's upper corners, pixels

QString hex4(int id)
{
    return QStringLiteral("%1").arg(unsigned(id) & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

// The letter after a single "&", if any.
QChar mnemonicOf(const QString& text)
{
    // A pair "&&" stands for a literal ampersand and is skipped whole: in "A && B&c" the pair is
    // passed over and C is returned. An "&" at the very end has no letter after it, so the loop
    // stops one short.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

QString widgetText(const QWidget* w)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    return {};
}

bool validForGeneration(const DialogTemplate& t)
{
    if (t.size.isEmpty())
        return false;
    for (const auto& def : t.controls) {
        if (def.rect.isEmpty() || def.cls.isEmpty())
            return false;
    }
    return true;
}

} // namespace

// Stands after each page's controls in the tab order and draws nothing; when
// Tab leaves a page it takes the focus and the dialog passes it on.
class PageEndMarker final : public QWidget {
public:
    explicit PageEndMarker(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    void paintEvent(QPaintEvent*) override {}
    void focusInEvent(QFocusEvent* event) override
    {
        if (auto* dialog = qobject_cast<CMultiDialog*>(parentWidget()))
            dialog->endMarkerFocused(this, event->reason());
    }
};

CMultiDialog::CMultiDialog(int templateId, int groupBoxId, int flags, QWidget* parent)
    : TemplateDialog(parent), groupBoxId_(groupBoxId), flags_(flags)
{
    registerControlClass(kEndMarkerClass, [](const ControlDef&, TemplateDialog& dialog) -> QWidget* {
        return new PageEndMarker(&dialog);
    });
    // Remembers the last real control focused in this dialog, for endMarkerFocused to return to
    // when it has no direction to follow. Markers are left out, or the focus would be sent back to
    // the marker itself.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this && !dynamic_cast<PageEndMarker*>(now))
            lastFocus_ = now;
    });

    // On either failure below usable_ stays false: the object exists, but addPage returns false
    // and run returns -1.
    const DialogTemplate* main = Resources::instance().dialog(templateId);
    if (!main) {
        tell(QStringLiteral("CMultiDialog failure : unable to load template %1\n").arg(hex4(templateId)));
        return;
    }
    combined_ = *main;
    qsizetype box = -1;
    for (qsizetype i = 0; i < combined_.controls.size() && box < 0; ++i) {
        if (combined_.controls.at(i).id == groupBoxId)
            box = i;
    }
    if (box < 0) {
        tell(QStringLiteral("CMultiDialog failure : group box with ID %1 not found\n").arg(hex4(groupBoxId)));
        return;
    }
    area_ = combined_.controls.at(box).rect;
    // Pages take the box's place in the control order: a box at index 5 that stays puts the first
    // page at 6, a removed one puts it at 5.
    if (flags_ & kKeepGroupBox) {
        insertAt_ = int(box) + 1;
    } else {
        combined_.controls.removeAt(box);
        insertAt_ = int(box);
    }
    items_ = QList<Item>(combined_.controls.size(), Item::Main);
    usable_ = true;
}

bool CMultiDialog::addPage(int templateId, const QString& title)
{
    if (!usable_)
        return false;
    if (generated_) {
        // There is no window handle to show; the dialog's own address stands in.
        tell(QStringLiteral("CMultiDialog::AddSelection() failure : m_hWnd(%1) != 0!\n")
                 .arg(hex4(int(quintptr(this)))));
        return false;
    }
    const DialogTemplate* sub = Resources::instance().dialog(templateId);
    if (!sub) {
        tell(QStringLiteral("CMultiDialog::AddSelection() failure : unable to load sub template %1\n")
                 .arg(hex4(templateId)));
        return false;
    }
    if (sub->size.width() > area_.width() || sub->size.height() > area_.height()) {
        tell(QStringLiteral("CMultiDialog::AddSelection() failure : sub dialog [%1 X %2] too large "
                            "for area [%3 X %4]!\n")
                 .arg(sub->size.width())
                 .arg(sub->size.height())
                 .arg(area_.width())
                 .arg(area_.height()));
        return false;
    }

    // count includes the end marker: with insertAt_ at 6 and four controls, first is 6, count is
    // 5, the marker lands at 10 and the next page starts at 11. A null title takes the caption,
    // while an empty one that is not null is kept.
    Page page{title.isNull() ? sub->caption : title, insertAt_, int(sub->controls.size()) + 1};
    if (pagesStart_ < 0)
        pagesStart_ = insertAt_;
    for (ControlDef def : sub->controls) {
        const bool visible = !def.style.contains(QLatin1String("hidden"));
        def.rect.translate(area_.topLeft());
        // Page controls are built hidden; items_ remembers which ones their own template showed,
        // and selectPage shows just those.
        if (visible)
            def.style.append(QStringLiteral("hidden"));
        combined_.controls.insert(insertAt_, def);
        items_.insert(insertAt_, visible ? Item::PageVisible : Item::PageHidden);
        ++insertAt_;
    }
    ControlDef marker;
    marker.id = kEndMarkerId;
    marker.cls = kEndMarkerClass;
    // The size must not be empty, or validForGeneration would refuse the whole dialog.
    marker.rect = QRect(0, int(pages_.size()), 3, 3);
    combined_.controls.insert(insertAt_, marker);
    items_.insert(insertAt_, Item::EndMarker);
    ++insertAt_;
    pages_.append(page);
    return true;
}

bool CMultiDialog::generate()
{
    if (generated_)
        return true;
    if (!usable_ || !validForGeneration(combined_)) {
        tell(QStringLiteral("CMultiDialog error : unable to generate template!\n"));
        return false;
    }
    build(combined_);
    generated_ = true;
    connectMnemonics();
    return true;
}

int CMultiDialog::run()
{
    if (!prepare())
        return -1;
    return exec();
}

bool CMultiDialog::prepare()
{
    if (!generate())
        return false;
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_.at(i) == Item::PageHidden || items_.at(i) == Item::PageVisible)
            itemWidgets().at(i)->hide();
    }
    // Without this a second run would find the old index still current, and selectPage would
    // return early with the page hidden.
    current_ = -1;
    onInitDialog();
    return true;
}

void CMultiDialog::connectMnemonics()
{
    // A label or group box names the control after it, as the old dialogs
    // did: its mnemonic moves the focus there.
    const auto& widgets = itemWidgets();
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QWidget* w = widgets.at(i);
        // A focused control sees a key press first, so the filter catches Alt+letter meant for
        // another page before the control can use it.
        if (w->focusPolicy() & Qt::TabFocus)
            w->installEventFilter(this);
        if (mnemonicOf(widgetText(w)).isNull())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            for (qsizetype next = i + 1; next < widgets.size(); ++next) {
                // Stopping at the marker keeps a page's last label from becoming the buddy of a
                // control on the next page.
                if (items_.at(next) == Item::EndMarker)
                    break;
                if (widgets.at(next)->focusPolicy() & Qt::TabFocus) {
                    label->setBuddy(widgets.at(next));
                    break;
                }
            }
        } else if (qobject_cast<QGroupBox*>(w)) {
            w->installEventFilter(this);
        }
    }
}

bool CMultiDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The shown controls answer their own mnemonics before a key press
    // arrives; one that does arrive may belong to a control on another page.
    if (event->type() == QEvent::KeyPress && mnemonicOfOtherPage(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Shortcut) {
        const int item = int(itemWidgets().indexOf(static_cast<QWidget*>(watched)));
        if (item >= 0) {
            const int page = pageOf(item);
            const int end = page >= 0 ? pageEnd(page) : int(items_.size());
            const int target = firstFocusable(item + 1, end);
            if (target >= 0)
                focusItem(target);
            return true;
        }
    }
    return TemplateDialog::eventFilter(watched, event);
}

// Hides the old page, shows the new one and reports the change; the widgets must have been built.
// A PageVisible control that a client has hidden comes back the next time its page is selected.
bool CMultiDialog::selectPage(int index, int reason)
{
    if (index < 0 || index >= pages_.size())
        return false;
    if (index == current_)
        return true;
    const auto& widgets = itemWidgets();
    setUpdatesEnabled(false);
    if (current_ >= 0) {
        // pageEnd stops before the end marker, which stays shown because Qt's Tab handling passes
        // over hidden widgets.
        for (int i = pages_[current_].first; i < pageEnd(current_); ++i)
            widgets.at(i)->hide();
    }
    for (int i = pages_[index].first; i < pageEnd(index); ++i) {
        if (items_.at(i) == Item::PageVisible)
            widgets.at(i)->show();
    }
    // Set before the hook and the signal, so that both find the new page in currentPage().
    current_ = index;
    setUpdatesEnabled(true);
    update();
    if (flags_ & (kKeepGroupBox | kTitleInGroupBox))
        setControlText(groupBoxId_, pages_[index].title);
    onPageChanged(index, reason);
    emit pageChanged(index, reason);
    return true;
}

bool CMultiDialog::showPageOf(int controlId, int reason)
{
    const QWidget* w = control(controlId);
    const int page = w ? pageOf(int(itemWidgets().indexOf(w))) : -1;
    return page >= 0 && selectPage(page, reason);
}

// Counts the end marker as part of its page, unlike pageEnd; endMarkerFocused relies on that to
// find which page a marker closes.
int CMultiDialog::pageOf(int item) const
{
    for (int p = 0; p < pages_.size(); ++p) {
        if (item >= pages_[p].first && item < pages_[p].first + pages_[p].count)
            return p;
    }
    return -1;
}

int CMultiDialog::pagesEnd() const
{
    return pages_.isEmpty() ? 0 : pages_.last().first + pages_.last().count;
}

// A control on a page that is not showing still counts, because callers search a page before
// selecting it. A main control must not be hidden; PageHidden items and markers do not qualify.
bool CMultiDialog::focusable(int item) const
{
    const QWidget* w = itemWidgets().at(item);
    if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
        return false;
    switch (items_.at(item)) {
    case Item::Main: return !w->isHidden();
    case Item::PageVisible: return true;
    default: return false;
    }
}

int CMultiDialog::firstFocusable(int from, int to) const
{
    for (int i = std::max(from, 0); i < to; ++i) {
        if (focusable(i))
            return i;
    }
    return -1;
}

int CMultiDialog::lastFocusable(int from, int to) const
{
    for (int i = to - 1; i >= std::max(from, 0); --i) {
        if (focusable(i))
            return i;
    }
    return -1;
}

// Returns false for -1, the result of a failed search, so that callers can chain tries with ||.
// The page is selected first because a control on a hidden page cannot hold the focus.
bool CMultiDialog::focusItem(int item)
{
    if (item < 0)
        return false;
    const int page = pageOf(item);
    if (page >= 0 && page != current_)
        selectPage(page, kReasonTabKey);
    itemWidgets().at(item)->setFocus(Qt::TabFocusReason);
    return true;
}

bool CMultiDialog::focusInPage(int page, bool first, int reason)
{
    const int from = pages_[page].first;
    const int to = pageEnd(page);
    // Searched before selecting, so a page with nothing to focus is passed over without being
    // shown.
    const int item = first ? firstFocusable(from, to) : lastFocusable(from, to);
    if (item < 0)
        return false;
    selectPage(page, reason);
    itemWidgets().at(item)->setFocus(Qt::TabFocusReason);
    return true;
}

// The marker reached tells where the focus came from, since the other pages' controls are hidden
// and Tab runs on to the next marker. With three pages and page 1 current, Tab from the main
// controls before the pages reaches marker 0, Tab off the end of page 1 reaches marker 1, and
// Shift+Tab from the controls after the pages reaches marker 2.
void CMultiDialog::endMarkerFocused(QWidget* marker, Qt::FocusReason reason)
{
    const int item = int(itemWidgets().indexOf(marker));
    const int page = pageOf(item);
    if (page < 0 || current_ < 0) {
        if (lastFocus_)
            lastFocus_->setFocus();
        return;
    }
    const int before = pagesStart_;
    const int after = pagesEnd();
    const int count = int(items_.size());
    const int cur = current_;
    const auto firstIn = [this](int p) { return firstFocusable(pages_[p].first, pageEnd(p)); };
    const auto lastIn = [this](int p) { return lastFocusable(pages_[p].first, pageEnd(p)); };

    if (reason == Qt::TabFocusReason) {
        if (flags_ & kTabAcrossPages) {
            // Moves on to the next page that has something to focus. When none is left come the
            // main controls after the pages, then those before, then the pages from 0 up to this
            // one.
            for (int p = page + 1; p < pages_.size(); ++p) {
                if (focusInPage(p, true, kReasonTabKey))
                    return;
            }
            if (focusItem(firstFocusable(after, count)) || focusItem(firstFocusable(0, before)))
                return;
            for (int p = 0; p <= page; ++p) {
                if (focusInPage(p, true, kReasonTabKey))
                    return;
            }
        } else if (page == cur) {
            // The focus is leaving the current page: || stops at the first try that finds a
            // control, and the page itself comes last, so the focus wraps when there is no other
            // control.
            focusItem(firstFocusable(after, count)) || focusItem(firstFocusable(0, before))
                || focusItem(firstIn(cur));
        } else {
            focusItem(firstIn(cur)) || focusItem(firstFocusable(after, count))
                || focusItem(firstFocusable(0, before));
        }
        return;
    }
    if (reason == Qt::BacktabFocusReason) {
        if (flags_ & kTabAcrossPages) {
            // Starts at page itself, not one below, because a marker stands after its own page:
            // going back from page 1's first control meets marker 0 and so lands on page 0's last
            // control.
            for (int p = page; p >= 0; --p) {
                if (focusInPage(p, false, kReasonTabKey))
                    return;
            }
            if (focusItem(lastFocusable(0, before)) || focusItem(lastFocusable(after, count)))
                return;
            for (int p = int(pages_.size()) - 1; p > page; --p) {
                if (focusInPage(p, false, kReasonTabKey))
                    return;
            }
        } else if (page < cur) {
            // A marker of an earlier page lies before the current one, so the focus is leaving
            // backwards; the current page's own marker or a later one means it is coming in from
            // behind.
            focusItem(lastFocusable(0, before)) || focusItem(lastFocusable(after, count))
                || focusItem(lastIn(cur));
        } else {
            focusItem(lastIn(cur)) || focusItem(lastFocusable(0, before))
                || focusItem(lastFocusable(after, count));
        }
        return;
    }
    // Focus given by something other than Tab or Shift+Tab has no direction to follow.
    if (lastFocus_)
        lastFocus_->setFocus();
}

int CMultiDialog::mnemonicItem(QChar key, int from, int to) const
{
    for (int i = from; i < to; ++i) {
        if (items_.at(i) == Item::PageVisible && mnemonicOf(widgetText(itemWidgets().at(i))) == key)
            return i;
    }
    return -1;
}

bool CMultiDialog::mnemonicOfOtherPage(QKeyEvent* event)
{
    // Ctrl+Alt is left out because AltGr arrives that way on Windows and types characters.
    const bool alt = (event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier);
    const QString text = QKeySequence(event->key()).toString();
    if (!alt || !generated_ || text.size() != 1 || !text.at(0).isLetterOrNumber())
        return false;
    const QChar key = text.at(0).toUpper();
    for (int p = 0; p < pages_.size(); ++p) {
        if (p == current_)
            continue;
        const int item = mnemonicItem(key, pages_[p].first, pageEnd(p));
        if (item < 0)
            continue;
        // The search starts at the match itself: a button takes the focus directly, while a label
        // at item 12 passes it on to an edit field at 13.
        const int target = firstFocusable(item, pageEnd(p));
        selectPage(p, kReasonMnemonic);
        if (target >= 0)
            itemWidgets().at(target)->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

void CMultiDialog::keyPressEvent(QKeyEvent* event)
{
    if (mnemonicOfOtherPage(event))
        event->accept();
    else
        TemplateDialog::keyPressEvent(event);
}

QRect CMultiDialog::tabRect(int index) const
{
    const QWidget* base = control(kTabBaseLine);
    if (!base || pages_.isEmpty() || index < 0 || index >= pages_.size())
        return {};
    const QRect frame = base->geometry();
    // The division drops the remainder: a frame 400 pixels wide with three pages gives tabs of 133
    // and leaves one pixel on the right uncovered. A font height of 16 gives a tab height of 24.
    const int width = frame.width() / int(pages_.size());
    const int height = fontMetrics().height() * 3 / 2;
    return QRect(frame.left() + index * width, frame.top() - height, width, height);
}

void CMultiDialog::paintEvent(QPaintEvent* event)
{
    TemplateDialog::paintEvent(event);
    const QWidget* base = control(kTabBaseLine);
    if (!base || pages_.isEmpty())
        return;
    const QRect f = base->geometry();
    const QColor grey(0x80, 0x80, 0x80);
    QPainter p(this);

    // The page frame: black outside; white inside on the left, grey inside
    // at the bottom and right, two pixels each.
    p.setPen(Qt::black);
    p.drawLine(f.left(), f.top(), f.left(), f.bottom());
    p.drawLine(f.left(), f.bottom(), f.right(), f.bottom());
    p.drawLine(f.right(), f.top(), f.right(), f.bottom());
    for (int d = 1; d <= 2; ++d) {
        p.setPen(Qt::white);
        p.drawLine(f.left() + d, f.top(), f.left() + d, f.bottom() - d);
        p.setPen(grey);
        p.drawLine(f.left() + d, f.bottom() - d, f.right() - d, f.bottom() - d);
        p.drawLine(f.right() - d, f.top(), f.right() - d, f.bottom() - d);
    }

    QFont normal = font();
    normal.setStyleHint(QFont::SansSerif);
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    for (int i = 0; i < pages_.size(); ++i) {
        const QRect t = tabRect(i);
        // QRect::bottom() is the last row inside, so one more puts b on the frame's top row and
        // joins the tab's sides to it.
        const int l = t.left(), r = t.right(), top = t.top(), b = t.bottom() + 1;
        p.setPen(Qt::black);
        p.drawPolyline(QPolygon({QPoint(l, b), QPoint(l, top + kCorner), QPoint(l + kCorner, top),
                                 QPoint(r - kCorner, top), QPoint(r, top + kCorner), QPoint(r, b)}));
        p.setPen(Qt::white);
        p.drawLine(l + 1, b, l + 1, top + kCorner);
        p.drawLine(l + kCorner, top + 1, r - kCorner, top + 1);
        p.setPen(grey);
        p.drawLine(r - 1, top + kCorner, r - 1, b);
        if (i == current_) {
            p.setPen(Qt::white);
            p.drawLine(l + 2, b, l + 2, top + kCorner);
            p.drawLine(l + kCorner, top + 2, r - kCorner, top + 2);
            p.setPen(grey);
            p.drawLine(r - 2, top + kCorner, r - 2, b);
            // The frame's top line runs under the other tabs and opens
            // into the page under this one.
            p.fillRect(QRect(QPoint(f.left(), f.top()), QPoint(l, f.top() + 2)), Qt::white);
            p.fillRect(QRect(QPoint(r, f.top()), QPoint(f.right() - 1, f.top() + 2)), Qt::white);
        }
        p.setFont(i == current_ ? bold : normal);
        p.setPen(palette().color(QPalette::WindowText));
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(t, Qt::AlignCenter | Qt::TextSingleLine, pages_[i].title);
    }
}

void CMultiDialog::mousePressEvent(QMouseEvent* event)
{
    const QWidget* base = control(kTabBaseLine);
    const QPoint at = event->position().toPoint();
    // The band that takes clicks is two font heights tall, the tab one and a half: at 16 pixels, a
    // click up to 8 pixels above a tab still selects it. A click on the current tab goes to the
    // base class.
    if (base && at.y() < base->geometry().top()
        && at.y() >= base->geometry().top() - 2 * fontMetrics().height()) {
        for (int i = 0; i < pages_.size(); ++i) {
            const QRect t = tabRect(i);
            if (i != current_ && at.x() >= t.left() && at.x() <= t.right()) {
                selectPage(i, kReasonTabClick);
                update();
                event->accept();
                return;
            }
        }
    }
    TemplateDialog::mousePressEvent(event);
}

} // namespace tarvelo::gui
