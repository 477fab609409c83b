/*
 * Creates the progress window on first use and pairs it with a wait cursor, so a text set before
 * show already builds it.
 */
#include "app/progress_window.h"

#include <QApplication>

namespace tarvelo::gui {

namespace {
constexpr int kProgressDialog = 114;
constexpr int kUpperText = 2493;
constexpr int kLowerText = 2494;
} // namespace

CProgressWindow::~CProgressWindow()
{
    hide();
    // The QPointer is null if the owner deleted the window first.
    delete window_;
}

TemplateDialog* CProgressWindow::window()
{
    if (!window_)
        window_ = new TemplateDialog(kProgressDialog, owner_);
    return window_;
}

void CProgressWindow::show()
{
    window()->show();
    // Override cursors stack, so the flag keeps repeated shows to one push, matched by one
    // restore.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    // Lets the window paint while the work holds up the event loop, without letting clicks or keys
    // in.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CProgressWindow::hide()
{
    if (window_)
        window_->hide();
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

void CProgressWindow::setUpperText(std::string_view text)
{
    window()->setControlText(kUpperText, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void CProgressWindow::setLowerText(std::string_view text)
{
    window()->setControlText(kLowerText, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace tarvelo::gui
