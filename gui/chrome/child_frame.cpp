#include "chrome/child_frame.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace tarvelo::gui {

void CChildFrame::placeSubWindow(QMdiSubWindow* sub)
{
    sub->showMaximized();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The frame's Exit asks first and then closes every window; do not ask twice.
    if (closing_ || queryClose()) {
        closing_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace tarvelo::gui
