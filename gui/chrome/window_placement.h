#pragma once
// Where a document window (Read or Write Window) opens: the rectangle and
// the maximised flag kept in its settings section, and Save Position.

#include <QRect>

#include "settings/keys.h"

class QMdiSubWindow;
class QWidget;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class WindowPlacement {
public:
    WindowPlacement(settings::Store& store, settings::key::WindowPlacementKeys keys)
        : store_(store), keys_(keys) {}

    // `Zoomed` asks for a maximised start.
    bool wantsMaximised() const;
    // Moves window (a sub-window inside the MDI area) to the saved rectangle;
    // fallback stands for every key that is not stored.
    void restore(QWidget& window, const QRect& fallback) const;
    // Shows sub maximised (asked for, or beside a maximised window) or at
    // the saved rectangle.
    void show(QMdiSubWindow& sub, const QRect& fallback) const;
    // Window / Save Position. A minimised window saves nothing: its icon's
    // strip would open every later window as one.
    void save(const QWidget& window);

private:
    settings::Store& store_;
    settings::key::WindowPlacementKeys keys_;
};

} // namespace tarvelo::gui
