/*
 * Turns a list of command ids into tool buttons and keeps their state in step with the command
 * router. setButtons rebuilds the bar and stores the id on the button's action as a property;
 * updateButtons reads it back to ask the router for the state, while clicks and hovers use the id
 * captured by their connections. The router is held by reference, so it must outlive the bar.
 */
#include "chrome/main_tool_bar.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>

#include "app/button_lists.h"
#include "framework/command_pictures.h"
#include "framework/command_target.h"
#include "framework/menu_builder.h"
#include "framework/resources.h"

namespace tarvelo::gui {

CMainToolBar::CMainToolBar(CommandRouter& router, QWidget* parent)
    : QToolBar(QStringLiteral("Tool Bar"), parent), router_(router)
{
    setObjectName(QStringLiteral("ToolBar59392"));
    setProperty("controlBarId", cmd::ViewToolBar);
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CMainToolBar::setButtons(const std::vector<int>& ids, int sizeId, bool atStart)
{
    clear();
    ids_ = ids;
    const app::PixelSize picture = app::pictureSize(sizeId);
    const app::PixelSize button = app::buttonSize(sizeId, atStart);
    setIconSize(QSize(picture.width, picture.height));
    for (int id : ids) {
        if (id == app::kSeparator) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(QIcon(commandPictureFor(id, sizeId)), QString());
        action->setProperty(kCommandProperty, id);
        if (const CommandDef* def = Resources::instance().command(id)) {
            action->setStatusTip(def->prompt);
            action->setToolTip(QString(def->name).replace(QLatin1Char('&'), QString()));
        }
        connect(action, &QAction::triggered, this, [this, id] { router_.execute(id); });
        connect(action, &QAction::hovered, this, [this, id] { emit commandHovered(id); });
        if (QWidget* w = widgetForAction(action))
            w->setFixedSize(button.width, button.height);
    }
    // Gives the new buttons their states at once, without waiting for the next idle call.
    updateButtons();
}

void CMainToolBar::updateButtons()
{
    for (QAction* action : actions()) {
        const QVariant id = action->property(kCommandProperty);
        if (!id.isValid())
            continue;
        const CmdUI ui = router_.query(id.toInt());
        action->setEnabled(ui.enabled());
        // A check shows only on a checkable action, so checkable comes first. An unchecked button
        // stays non-checkable, and a click cannot toggle it ahead of the router.
        action->setCheckable(ui.checked());
        action->setChecked(ui.checked());
    }
}

bool CMainToolBar::event(QEvent* event)
{
    // hovered reports entering a button but not leaving the bar; id 0 says that no button is under
    // the pointer.
    if (event->type() == QEvent::Leave)
        emit commandHovered(0);
    return QToolBar::event(event);
}

} // namespace tarvelo::gui
