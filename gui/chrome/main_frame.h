#pragma once
// The main window: a multiple-document frame with menus and a status line.

#include <QMainWindow>

class QMdiArea;
class QLabel;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(settings::Store& settings, QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdi_; }

private:
    void buildMenus();
    void buildStatusBar();
    void showAbout();

    settings::Store& settings_;
    QMdiArea* mdi_ = nullptr;
};

} // namespace tarvelo::gui
