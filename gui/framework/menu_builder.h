#pragma once
// Menu bars from the menu resources: every item a command id, routed
// through the frame; enable, check and text asked just before a menu opens.

#include <QList>

class QMenu;
class QMenuBar;
class QWidget;

namespace tarvelo::gui {

class CommandRouter;

// The menus of that resource, owned by parent; a frame switches its bar
// between such sets as the active window changes.
QList<QMenu*> buildMenus(QWidget* parent, int menuId, CommandRouter& router);
void showMenus(QMenuBar* bar, const QList<QMenu*>& menus);

// Asks the router about every command of the menu.
void updateMenu(QMenu* menu, CommandRouter& router);

// The property that carries an action's command id.
inline constexpr const char* kCommandProperty = "commandId";

} // namespace tarvelo::gui
