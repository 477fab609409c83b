#pragma once
// Glyphos's one window: the view, the File / packet / Help menus and the
// open requests that load a file into the view.

#include <QMainWindow>

#include <memory>
#include <string>

#include "viewer/packet_menu.h"

class QAction;
class QFileDialog;
class QMenu;

namespace glyphos::gui {

class AnsiView;

inline constexpr int kCommandAbout = 100;
inline constexpr int kCommandExit = 102;
inline constexpr int kCommandOpen = 103;
inline constexpr int kCommandOpenKey = 108;

class GlyphosWindow : public QMainWindow {
    Q_OBJECT
public:
    // commandLine: the path of the file to show, exactly as given; may be empty.
    explicit GlyphosWindow(std::string commandLine, QWidget* parent = nullptr);
    ~GlyphosWindow() override;

    AnsiView* view() const { return view_; }
    const std::string& currentFileName() const { return currentFile_; }
    const viewer::PacketMenu& packetMenu() const { return packetMenu_; }

    // Runs a menu or accelerator command by its id.
    void runCommand(int command);

    // The Open dialog as the File menu shows it.
    std::unique_ptr<QFileDialog> makeOpenDialog();

    // Loads the file into the view; an unreadable file leaves it black.
    void openFile(const std::string& path);

private:
    void buildMenus();
    void buildQwkMenu();
    void buildBlueWaveMenu();
    void removeDefaultPacketMenu();
    QAction* addCommand(QMenu* menu, const QString& text, int command);
    void openWithDialog();
    void showAbout();

    AnsiView* view_ = nullptr;
    QMenu* packetMenuWidget_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* newsAction_ = nullptr;
    std::string currentFile_;
    std::string startDirectory_;
    viewer::PacketMenu packetMenu_;
};

} // namespace glyphos::gui
