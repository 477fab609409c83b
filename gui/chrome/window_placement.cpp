#include "chrome/window_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

#include "settings/settings.h"

namespace tarvelo::gui {

namespace {

// A window that joins a maximised one is maximised too, as document windows
// always were; given a rectangle instead, it came up maximised without its
// frame, over the other window it had restored.
bool besideAMaximisedWindow(const QMdiSubWindow& sub)
{
    const QMdiArea* area = sub.mdiArea();
    if (!area)
        return false;
    const auto windows = area->subWindowList();
    return std::any_of(windows.begin(), windows.end(), [&sub](const QMdiSubWindow* other) {
        return other != &sub && other->isMaximized();
    });
}

} // namespace

bool WindowPlacement::wantsMaximised() const
{
    return store_.get(keys_.zoomed()) == 1;
}

void WindowPlacement::restore(QWidget& window, const QRect& fallback) const
{
    const int left = store_.get(keys_.left(fallback.left()));
    const int top = store_.get(keys_.top(fallback.top()));
    const int right = store_.get(keys_.right(fallback.left() + fallback.width()));
    const int bottom = store_.get(keys_.bottom(fallback.top() + fallback.height()));
    window.setGeometry(left, top, right - left, bottom - top);
}

void WindowPlacement::show(QMdiSubWindow& sub, const QRect& fallback) const
{
    if (wantsMaximised() || besideAMaximisedWindow(sub)) {
        sub.showMaximized();
        return;
    }
    sub.showNormal();
    restore(sub, fallback);
}

void WindowPlacement::save(const QWidget& window)
{
    if (window.isMinimized())
        return;
    if (window.isMaximized()) {
        store_.set(keys_.zoomed(), 1);
        return;
    }
    // Sub-window geometry is already relative to the inside of the MDI area.
    const QRect rect = window.geometry();
    store_.set(keys_.left(0), rect.left());
    store_.set(keys_.top(0), rect.top());
    store_.set(keys_.right(0), rect.left() + rect.width());
    store_.set(keys_.bottom(0), rect.top() + rect.height());
    store_.set(keys_.zoomed(), 0);
}

} // namespace tarvelo::gui
