/*
 * Runs the main window: it builds the menus, bars and status panes, follows the active document
 * window and restores and saves its own placement. Activating a sub-window switches the menu set
 * and title, and a timer refreshes buttons and lock panes between such events. Commands pass along
 * a chain of the active child's targets, this frame and the application. createBars must run
 * before reloadBar or the tool bar and tool box commands, which use both bars unchecked. Closing
 * saves the placement first, then asks the documents, then runs the last callback.
 */
#include "chrome/main_frame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "app/button_lists.h"
#include "chrome/child_frame.h"
#include "chrome/lock_keys.h"
#include "chrome/main_tool_bar.h"
#include "chrome/tool_box.h"
#include "framework/menu_builder.h"
#include "framework/resources.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace key = settings::key;

namespace {
constexpr int kMainMenu = 107;
constexpr int kIdleInterval = 250;
constexpr int kFrameWait = 3000;
constexpr const char* kWindowListProperty = "windowList";

// Looks only at the menu's own actions, not into submenus. An action without the property reads as
// 0.
bool hasCommand(const QMenu* menu, int id)
{
    for (const QAction* action : menu->actions())
        if (action->property(kCommandProperty).toInt() == id)
            return true;
    return false;
}
} // namespace

CMainFrame::~CMainFrame()
{
    // The MDI area outlives this part of the frame and still tells of
    // windows going; nobody is left here to hear it.
    if (!mdi_)
        return;
    // Cuts each connection from the area to this frame, then the destroyed connections that
    // addChild made for the sub-windows. Their handlers would otherwise run on a partly destroyed
    // frame.
    mdi_->disconnect(this);
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        sub->disconnect(this);
}

CMainFrame::CMainFrame(settings::Store& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings)
{
    // Made here, not in the initialiser list: a new child sends this frame an
    // event, and event() reads members that list had not yet set.
    mdi_ = new QMdiArea(this);
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(loadString(ids::AppTitle));
    mdi_->setBackground(palette().brush(QPalette::Dark));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    setAcceptDrops(true);
    // The menu sets are built once; switchMenus later picks among them. A menu holding the Cascade
    // command also gets its list of open windows rebuilt each time it is about to open.
    for (int id : {kMainMenu, 106, 109}) {
        menus_.insert(id, buildMenus(this, id, *this));
        for (QMenu* menu : menus_.value(id))
            if (hasCommand(menu, cmd::WindowCascade))
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { listWindows(menu); });
    }
    switchMenus();
    // Also reached when a child's title changes, because addChild emits this signal itself. No
    // active child means the main menu and the plain title.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        switchMenus();
        CChildFrame* child = activeChild();
        setWindowTitle(child ? loadString(ids::AppTitle) + QStringLiteral(" - ") + child->windowTitle()
                             : loadString(ids::AppTitle));
        updateBars();
    });
    buildStatusBar();
    auto* idle = new QTimer(this);
    // Polling is needed because the lock keys can change while another program has the keyboard,
    // when this frame receives no key event.
    connect(idle, &QTimer::timeout, this, [this] {
        updateBars();
        updateIndicators();
    });
    idle->start(kIdleInterval);
}

void CMainFrame::createBars()
{
    toolBar_ = new CMainToolBar(*this, this);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    const int count = settings_.get(key::ToolBarNumButtons);
    std::vector<int> ids = app::loadButtonList(settings_, app::Bar::ToolBar);
    // The setting can only shorten the list: 5 with twelve stored buttons keeps the first five,
    // while a negative or larger count keeps all twelve.
    if (count >= 0 && std::size_t(count) < ids.size())
        ids.resize(std::size_t(count));
    toolBar_->setButtons(ids, app::buttonSizeId(settings_, app::Bar::ToolBar), true);
    connect(toolBar_, &CMainToolBar::commandHovered, this, &CMainFrame::showPrompt);

    toolBox_ = new CToolBox(*this, this);
    const QRect screen = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->geometry()
        : QRect(0, 0, 640, 480);
    toolBox_->setColumns(settings_.get(key::ToolBoxColumns));
    toolBox_->setButtons(app::loadButtonList(settings_, app::Bar::ToolBox),
                         app::buttonSizeId(settings_, app::Bar::ToolBox), true);
    toolBox_->move(settings_.get(key::ToolBoxLeft(screen.width())),
                   settings_.get(key::ToolBoxTop(screen.height())));
    connect(toolBox_, &CToolBox::commandHovered, this, &CMainFrame::showPrompt);
    // Clearing the flag here keeps the menu's check mark and the saved setting in step with a box
    // closed by its own control.
    connect(toolBox_, &CToolBox::closedByUser, this, [this] { toolBoxWanted_ = false; });

    if (settings_.get(key::ScreenToolBar) == 0)
        toolBar_->hide();
    if (settings_.get(key::ScreenStatusBar) == 0)
        statusBar()->hide();
    // Only records the wish; showEvent shows the box together with the frame. Just a stored 1
    // counts, whereas the other two bars are hidden only by a stored 0.
    toolBoxWanted_ = settings_.get(key::ScreenToolBox) == 1;
}

// Takes the whole stored list, without the button count limit that createBars applies to the tool
// bar.
void CMainFrame::reloadBar(app::Bar bar)
{
    const int sizeId = app::buttonSizeId(settings_, bar);
    if (bar == app::Bar::ToolBar) {
        toolBar_->setButtons(app::loadButtonList(settings_, bar), sizeId, false);
        toolBar_->update();
    } else {
        toolBox_->setButtons(app::loadButtonList(settings_, bar), sizeId, false);
        toolBox_->update();
    }
}

void CMainFrame::placeFromSettings()
{
    // The stored right and bottom lie one past the edge, but QRect's corner is inclusive. Left 100
    // and Right 740 give a last column of 739 and a width of 640.
    const QRect saved(QPoint(settings_.get(key::ScreenLeft), settings_.get(key::ScreenTop)),
                      QPoint(settings_.get(key::ScreenRight) - 1, settings_.get(key::ScreenBottom) - 1));
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen |= screen->availableGeometry().intersects(saved);
    QRect rect = saved;
    // Overlap with a single screen is enough to keep the saved rectangle. One narrower or lower
    // than 50 pixels is replaced as a whole by the defaults, not widened.
    if (!onScreen || saved.width() < 50 || saved.height() < 50)
        rect = QRect(QPoint(key::ScreenLeft.def, key::ScreenTop.def),
                     QPoint(key::ScreenRight.def - 1, key::ScreenBottom.def - 1));
    savedOuter_ = rect;
    move(rect.topLeft());
    resize(rect.size());
    // The window manager adds its frame only after the window shows, and
    // tells its size later still; until then the rectangle is the client's.
    awaitingFrame_ = true;
    fitToSavedFrame();
}

void CMainFrame::fitToSavedFrame()
{
    if (!awaitingFrame_ || !isVisible() || isMaximized() || isMinimized() || isFullScreen())
        return;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // The margins are the frame's thickness on each side. With 4 left, right and below and 24
    // above, a saved 640 by 480 at (100, 100) gives a client of 632 by 452 at (104, 124).
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // No thickness yet means no frame has been added, so the flag stays set and a later move or
    // resize tries again.
    if (frame.isNull())
        return;
    // Cleared before the geometry changes, since setGeometry causes move and resize events that
    // come back through event().
    awaitingFrame_ = false;
    setGeometry(savedOuter_.marginsRemoved(frame));
}

bool CMainFrame::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (awaitingFrame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        fitToSavedFrame();
    return handled;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The wait needs an end: with the flag still set, a frame arriving much later would pull the
    // window back to the saved rectangle after the user had moved it.
    if (awaitingFrame_) {
        // Without a window manager no frame comes: the placement stands.
        QTimer::singleShot(kFrameWait, this, [this] { awaitingFrame_ = false; });
        fitToSavedFrame();
    }
    if (toolBoxWanted_ && toolBox_ && !toolBox_->isVisible())
        toolBox_->show();
}

CChildFrame* CMainFrame::activeChild() const
{
    // The area has no active sub-window while a window outside it is active. The current one then
    // stands in, so the menus and the command chain stay with the document.
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub)
        sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
}

QList<CChildFrame*> CMainFrame::children() const
{
    QList<CChildFrame*> list;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<CChildFrame*>(sub->widget()))
            list.append(child);
    return list;
}

QMdiSubWindow* CMainFrame::addChild(CChildFrame* child)
{
    QMdiSubWindow* sub = mdi_->addSubWindow(child);
    // Closing the sub-window deletes it along with the child it holds, so pointers to either must
    // not be kept past that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Emitting the area's own signal reuses the activation handler, which rebuilds the frame's
    // title from the active child.
    connect(child, &QWidget::windowTitleChanged, this, [this] { emit mdi_->subWindowActivated(mdi_->activeSubWindow()); });
    // The sub-window is still being destroyed when this signal comes, so menus and title wait for
    // the next turn of the event loop.
    connect(sub, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            switchMenus();
            if (!activeChild())
                setWindowTitle(loadString(ids::AppTitle));
        });
    });
    child->placeSubWindow(sub);
    mdi_->setActiveSubWindow(sub);
    switchMenus();
    return sub;
}

void CMainFrame::switchMenus()
{
    CChildFrame* child = activeChild();
    const int wanted = child ? child->menuId() : kMainMenu;
    // Returns early when the set is already shown, which is common as activation signals repeat.
    // An id without a built set leaves the present menu in place.
    if (wanted == shownMenu_ || !menus_.contains(wanted))
        return;
    shownMenu_ = wanted;
    showMenus(menuBar(), menus_.value(wanted));
}

void CMainFrame::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar59393"));
    bar->showMessage(loadString(ids::IdlePrompt));
    for (int id : {59140, 59137, 59138, 59139}) {
        const QString text = loadString(id);
        auto* label = new QLabel(text, this);
        // The loaded text is also the key under which updateIndicators finds the label, so these
        // strings must stay exactly OVR, CAP, NUM and SCRL.
        label->setObjectName(QStringLiteral("Indicator") + text);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        indicators_.insert(text, label);
    }
    cancelRunning_ = new QPushButton(tr("Cancel"), this);
    cancelRunning_->setObjectName(QStringLiteral("CancelRunningProgram"));
    // A click must not take the keyboard focus from the document window.
    cancelRunning_->setFocusPolicy(Qt::NoFocus);
    cancelRunning_->hide();
    connect(cancelRunning_, &QPushButton::clicked, this, [this] {
        if (cancel_)
            cancel_();
    });
    bar->insertPermanentWidget(0, cancelRunning_);
    // The platform clears a prompt when the pointer leaves; show the idle one.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        // showMessage emits messageChanged again, now with text, so the handler does not loop.
        if (text.isEmpty())
            statusBar()->showMessage(runningText_.isEmpty() ? loadString(ids::IdlePrompt)
                                                            : runningText_);
    });
    updateIndicators();
}

void CMainFrame::updateIndicators()
{
    const LockKeys keys = lockKeyState();
    indicators_.value(QStringLiteral("OVR"))->setEnabled(overtype_);
    indicators_.value(QStringLiteral("CAP"))->setEnabled(keys.caps);
    indicators_.value(QStringLiteral("NUM"))->setEnabled(keys.num);
    indicators_.value(QStringLiteral("SCRL"))->setEnabled(keys.scroll);
}

void CMainFrame::setOvertype(bool on)
{
    overtype_ = on;
    updateIndicators();
}

void CMainFrame::showRunningProgram(const QString& name, std::function<void()> cancel)
{
    // A non-empty runningText_ marks a running program: showPrompt and the messageChanged handler
    // both test it. It is set before the message is shown.
    runningText_ = tr("Running %1 ...  Press Esc or Cancel to stop it.").arg(name);
    cancel_ = std::move(cancel);
    statusBar()->showMessage(runningText_);
    cancelRunning_->show();
}

void CMainFrame::hideRunningProgram()
{
    // Must be emptied before the idle prompt is shown, or the next hovered command would bring the
    // running text back.
    runningText_.clear();
    cancel_ = nullptr;
    cancelRunning_->hide();
    statusBar()->showMessage(loadString(ids::IdlePrompt));
}

void CMainFrame::showPrompt(int commandId)
{
    if (!runningText_.isEmpty()) {
        statusBar()->showMessage(runningText_);
        return;
    }
    // Id 0 and a command with an empty string both end at the idle prompt.
    const QString prompt = commandId ? Resources::instance().string(commandId) : QString();
    statusBar()->showMessage(prompt.isEmpty() ? loadString(ids::IdlePrompt) : prompt);
}

void CMainFrame::updateBars()
{
    // The null checks matter because the timer and sub-window activation can call this before
    // createBars has run.
    if (toolBar_ && toolBar_->isVisible())
        toolBar_->updateButtons();
    if (toolBox_ && toolBox_->isVisible())
        toolBox_->updateButtons();
}

// Order decides who is asked first: the child's targets come before the frame, and the application
// comes last.
std::vector<CommandTarget*> CMainFrame::commandChain() const
{
    std::vector<CommandTarget*> chain;
    if (CChildFrame* child = activeChild())
        chain = child->commandChain();
    chain.push_back(const_cast<CMainFrame*>(this));
    if (app_)
        chain.push_back(app_);
    return chain;
}

bool CMainFrame::updateCommand(CmdUI& ui)
{
    switch (ui.id()) {
    case cmd::ViewToolBar:
        // isHidden tells whether the bar itself was hidden; isVisible would also be false while
        // the frame is not shown.
        ui.setCheck(toolBar_ && !toolBar_->isHidden());
        return true;
    case cmd::ViewStatusBar:
        ui.setCheck(!statusBar()->isHidden());
        return true;
    case cmd::ToolBoxToggle:
        ui.setCheck(toolBoxWanted_);
        return true;
    case cmd::WindowCascade:
    case cmd::WindowTile:
    case cmd::WindowArrange:
        ui.enable(!mdi_->subWindowList().isEmpty());
        return true;
    default:
        return false;
    }
}

bool CMainFrame::onCommand(int id)
{
    switch (id) {
    case cmd::ViewToolBar:
        // A hidden bar gets true and a shown one false, so this line toggles it.
        toolBar_->setVisible(toolBar_->isHidden());
        return true;
    case cmd::ViewStatusBar:
        statusBar()->setVisible(statusBar()->isHidden());
        return true;
    case cmd::ToolBoxToggle:
        toggleToolBox();
        return true;
    case cmd::WindowCascade:
        mdi_->cascadeSubWindows();
        return true;
    case cmd::WindowTile:
        mdi_->tileSubWindows();
        return true;
    case cmd::WindowArrange:
        arrangeIcons();
        return true;
    default:
        return false;
    }
}

void CMainFrame::listWindows(QMenu* menu)
{
    // actions() returns a copy of the list, so deleting entries does not disturb the loop. The
    // mark is also on the separator, which goes with the old entries.
    for (QAction* action : menu->actions())
        if (action->property(kWindowListProperty).toBool())
            delete action;
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (subs.isEmpty())
        return;
    menu->addSeparator()->setProperty(kWindowListProperty, true);
    int number = 0;
    for (QMdiSubWindow* sub : subs) {
        QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // A single ampersand would become a mnemonic: "R&D" is written as "R&&D" and shows as
        // "R&D".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        ++number;
        // Windows 1 to 9 get their digit as mnemonic; the tenth is plain "10 title". The title is
        // filled in last, so a "%1" inside it is left alone.
        QAction* action = menu->addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                                      : QStringLiteral("%1 %2").arg(number).arg(title));
        action->setProperty(kWindowListProperty, true);
        action->setCheckable(true);
        action->setChecked(sub == mdi_->activeSubWindow());
        // The entry stays in the menu until the next opening, and its window may be gone by then;
        // the guarded pointer turns null in that case.
        connect(action, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                mdi_->setActiveSubWindow(sub);
        });
    }
}

void CMainFrame::arrangeIcons()
{
    // Minimised windows in rows along the bottom of the area, left to right.
    const QSize area = mdi_->viewport()->size();
    int x = 0;
    int y = area.height();
    int rowHeight = 0;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // In an area 500 wide and 300 high, icons of 160 by 30 sit at x 0, 160 and 320 with y 270.
        // The fourth would reach 640, so it starts a row at y 240. Testing x > 0 keeps an icon
        // wider than the area from leaving an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        if (rowHeight == 0)
            rowHeight = size.height();
        sub->move(x, y - rowHeight);
        x += size.width();
    }
}

void CMainFrame::toggleToolBox()
{
    toolBoxWanted_ = !toolBoxWanted_;
    toolBox_->setVisible(toolBoxWanted_);
}

void CMainFrame::savePlacement()
{
    // A maximised, minimised or full-screen window keeps the rectangle stored earlier, and the
    // tool box's position and columns are left alone too.
    if (!isMaximized() && !isMinimized() && !isFullScreen()) {
        const QRect outer = frameGeometry();
        settings_.set(key::ScreenLeft, outer.left());
        settings_.set(key::ScreenTop, outer.top());
        // Adding 1 undoes the subtraction in placeFromSettings, so the rectangle does not shrink
        // with each run.
        settings_.set(key::ScreenRight, outer.right() + 1);
        settings_.set(key::ScreenBottom, outer.bottom() + 1);
        if (toolBox_) {
            settings_.set(key::ToolBoxColumns, toolBox_->columns());
            settings_.writeInt(settings::section::ToolBox, "Left", toolBox_->x());
            settings_.writeInt(settings::section::ToolBox, "Top", toolBox_->y());
        }
    }
    settings_.set(key::ScreenToolBar, toolBar_ && !toolBar_->isHidden() ? 1 : 0);
    settings_.set(key::ScreenStatusBar, statusBar()->isHidden() ? 0 : 1);
    settings_.set(key::ScreenToolBox, toolBoxWanted_ ? 1 : 0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Saved before the documents are asked, so the placement is stored even if a document then
    // keeps the program open.
    savePlacement();
    if (closeDocuments_ && !closeDocuments_()) {
        event->ignore();
        return;
    }
    if (afterClose_)
        afterClose_();
    // The box's visibility was already stored above, so hiding it here does not change what the
    // next start shows.
    if (toolBox_)
        toolBox_->hide();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    activateWindow();
    raise();
    QStringList files;
    // Addresses that are not local files are skipped; if none remain, the list is empty and
    // nothing opens.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    event->acceptProposedAction();
    // Opening runs an archiver with its own wait; leave the drag first.
    QTimer::singleShot(0, this, [this, files] { openDroppedFiles(files); });
}

void CMainFrame::openDroppedFiles(const QStringList& files)
{
    for (const QString& file : files)
        if (!openFile_ || !openFile_(file))
            break;
}

} // namespace tarvelo::gui
