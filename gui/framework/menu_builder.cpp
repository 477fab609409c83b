/*
 * Builds menus from the menu resources and ties each command item to a router. An item carries its
 * command id as a property: a click sends the id to the router, and opening a menu asks the router
 * for the current state of its items. Separators and popup titles carry no id, so the update
 * passes over them.
 */
#include "framework/menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "framework/command_target.h"
#include "framework/resources.h"

namespace tarvelo::gui {

namespace {

void addCommand(QMenu* menu, int id, const QString& textOverride, CommandRouter& router)
{
    const CommandDef* def = Resources::instance().command(id);
    // The menu's own text wins over the command's; with neither, the item starts with an empty
    // text.
    QAction* action = menu->addAction(textOverride.isEmpty() && def ? def->text : textOverride);
    action->setProperty(kCommandProperty, id);
    // Kept apart because updateMenu overwrites the text; an item whose target stops supplying one
    // gets this back.
    action->setProperty("baseText", action->text());
    if (def)
        action->setStatusTip(def->prompt);
    // The router is held by reference, so it must outlive the menu.
    QObject::connect(action, &QAction::triggered, menu, [&router, id] { router.execute(id); });
}

void fill(QMenu* menu, const QList<MenuItem>& items, CommandRouter& router)
{
    for (const auto& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuItem::Kind::RecentFiles:
            for (int id = cmd::RecentFirst; id <= cmd::RecentLast; ++id)
                addCommand(menu, id, {}, router);
            break;
        case MenuItem::Kind::Popup:
            fill(menu->addMenu(item.text), item.items, router);
            break;
        case MenuItem::Kind::Command:
            addCommand(menu, item.id, item.text, router);
            break;
        }
    }
    // Each popup gets its own connection through the recursion, so a submenu is refreshed when it
    // opens itself.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &router] { updateMenu(menu, router); });
}

} // namespace

QList<QMenu*> buildMenus(QWidget* parent, int menuId, CommandRouter& router)
{
    QList<QMenu*> menus;
    for (const auto& popup : Resources::instance().menu(menuId)) {
        auto* menu = new QMenu(popup.text, parent);
        fill(menu, popup.items, router);
        menus.append(menu);
    }
    return menus;
}

void showMenus(QMenuBar* bar, const QList<QMenu*>& menus)
{
    // Takes the old menus off the bar without deleting them, so a set can be shown again later.
    bar->clear();
    for (QMenu* menu : menus)
        bar->addMenu(menu);
}

void updateMenu(QMenu* menu, CommandRouter& router)
{
    for (QAction* action : menu->actions()) {
        const QVariant id = action->property(kCommandProperty);
        if (!id.isValid())
            continue;
        const CmdUI ui = router.query(id.toInt());
        const QString text = ui.text() ? *ui.text() : action->property("baseText").toString();
        // An empty text hides the item (the unused places of the recent list).
        action->setVisible(!text.isEmpty());
        action->setText(text);
        action->setEnabled(ui.enabled());
        // Checkable only while checked, so a click on an unchecked item does not tick it by
        // itself. This must precede setChecked, which has no effect on an action that is not
        // checkable.
        action->setCheckable(ui.checked());
        action->setChecked(ui.checked());
    }
}

} // namespace tarvelo::gui
