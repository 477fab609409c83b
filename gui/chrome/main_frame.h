#pragma once
// The main window: an MDI frame with the menu bar, the docked tool bar, the
// floating tool box and the status bar. It routes commands, keeps its
// placement and the bars' visibility in the settings, and opens dropped files.

#include <QHash>
#include <QList>
#include <QStringList>
#include <QMainWindow>

#include <functional>

#include "app/button_lists.h"
#include "framework/command_target.h"
#include "platform/qt_prompter.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class CChildFrame;
class CMainToolBar;
class CToolBox;

class CMainFrame : public QMainWindow,
                   public CommandRouter,
                   public CommandTarget,
                   public RunningProgramView {
    Q_OBJECT
public:
    CMainFrame(settings::Store& settings, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The application is the last target of the chain.
    void setApplicationTarget(CommandTarget* app) { app_ = app; }
    // Asked on close after the placement is written: closes every document,
    // false keeps the program running.
    void setCloseDocuments(std::function<bool()> closeDocuments) { closeDocuments_ = std::move(closeDocuments); }
    // Called after the documents closed (the temporary directories' sweep).
    void setAfterClose(std::function<void()> afterClose) { afterClose_ = std::move(afterClose); }
    // Opens dropped files in order; stops at the first that fails.
    void setOpenFile(std::function<bool(const QString&)> open) { openFile_ = std::move(open); }

    // In order, stopping at the first that cannot be opened.
    void openDroppedFiles(const QStringList& files);

    // Bars and their settings (frame creation).
    void createBars();
    // After the Tools dialog: the bar takes its list and size anew.
    void reloadBar(app::Bar bar);
    // Screen / Left, Top, Right, Bottom as the outer rectangle, frame
    // included; defaults when the saved rectangle meets no screen. Called
    // before the frame shows.
    void placeFromSettings();

    QMdiArea* mdiArea() const { return mdi_; }
    CMainToolBar* toolBar() const { return toolBar_; }
    CToolBox* toolBox() const { return toolBox_; }
    CChildFrame* activeChild() const;
    QList<CChildFrame*> children() const;
    // Puts a document window into the frame where the window places itself.
    QMdiSubWindow* addChild(CChildFrame* child);

    // The status line: a command's prompt, or the idle prompt for 0.
    void showPrompt(int commandId);
    // Update-UI of the bars (also run when idle).
    void updateBars();
    // The program's overtype flag shows in the OVR pane.
    void setOvertype(bool on);
    bool toolBoxWanted() const { return toolBoxWanted_; }

    // While an archiver runs the status line names it (prompts wait) and a
    // Cancel button stops it.
    void showRunningProgram(const QString& name, std::function<void()> cancel) override;
    void hideRunningProgram() override;

    std::vector<CommandTarget*> commandChain() const override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildStatusBar();
    void updateIndicators();
    void savePlacement();
    // Sizes the client so that the frame fills the saved rectangle, once the
    // window manager's frame is known.
    void fitToSavedFrame();
    void switchMenus();
    void toggleToolBox();
    // The Window menu ends with the open windows, the active one checked.
    void listWindows(QMenu* menu);
    void arrangeIcons();

    settings::Store& settings_;
    CommandTarget* app_ = nullptr;
    std::function<bool()> closeDocuments_;
    std::function<void()> afterClose_;
    std::function<bool(const QString&)> openFile_;
    QMdiArea* mdi_ = nullptr;
    CMainToolBar* toolBar_ = nullptr;
    CToolBox* toolBox_ = nullptr;
    QHash<int, QList<QMenu*>> menus_;
    int shownMenu_ = 0;
    QHash<QString, QLabel*> indicators_;
    bool overtype_ = false;
    QString runningText_;
    QPushButton* cancelRunning_ = nullptr;
    std::function<void()> cancel_;
    bool toolBoxWanted_ = false;
    QRect savedOuter_;
    bool awaitingFrame_ = false;
};

} // namespace tarvelo::gui
