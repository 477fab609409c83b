#pragma once
// Glyphos's one window: the view, the File / packet / View / Help menus and
// the open requests that load a file into the view.

#include <QMainWindow>

#include <memory>
#include <string>

#include "viewer/packet_menu.h"

class QAction;
class QDialog;
class QFileDialog;
class QMenu;

namespace glyphos::gui {

class AnsiView;

inline constexpr int kCommandAbout = 100;
inline constexpr int kCommandExit = 102;
inline constexpr int kCommandOpen = 103;
inline constexpr int kCommandOpenKey = 108;
inline constexpr int kCommandSavePicture = 109;
inline constexpr int kCommandProperties = 110;
inline constexpr int kCommandVgaColours = 120;
inline constexpr int kCommandSystemColours = 121;
inline constexpr int kCommandIceColours = 122;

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

    // The Save As Picture dialog, and the picture written to the path:
    // empty on success, else why not.
    std::unique_ptr<QFileDialog> makeSavePictureDialog();
    QString savePicture(const QString& path);

    // File > Properties for the file shown.
    std::unique_ptr<QDialog> makePropertiesDialog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildQwkMenu();
    void buildBlueWaveMenu();
    void removeDefaultPacketMenu();
    QAction* addCommand(QMenu* menu, const QString& text, int command);
    void buildViewMenu();
    void openWithDialog();
    void savePictureWithDialog();
    void showAbout();
    void choosePalette(int command);
    void updateViewMenu();
    void placeWindow();

    AnsiView* view_ = nullptr;
    QMenu* packetMenuWidget_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* vgaColoursAction_ = nullptr;
    QAction* systemColoursAction_ = nullptr;
    QAction* iceColoursAction_ = nullptr;
    QAction* newsAction_ = nullptr;
    std::string currentFile_;
    std::string startDirectory_;
    viewer::PacketMenu packetMenu_;
};

} // namespace glyphos::gui
