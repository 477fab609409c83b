#pragma once
// A document window inside the main frame (Read or Write Window). It names
// its menu resource and the command targets in front of the frame.

#include <QWidget>

#include <vector>

#include "framework/command_target.h"

class QMdiSubWindow;

namespace tarvelo::gui {

class CChildFrame : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual int menuId() const = 0;
    // Active view, its document, then this frame.
    virtual std::vector<CommandTarget*> commandChain() = 0;
    // Runs the document's close questions; false keeps the window open.
    virtual bool queryClose() = 0;
    // Shows the window in its sub-window when it joins the frame.
    virtual void placeSubWindow(QMdiSubWindow* sub);
    // A Write Window: plain keys belong to its editor.
    virtual bool isWriteWindow() const { return false; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool closing_ = false;
};

} // namespace tarvelo::gui
