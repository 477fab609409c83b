#pragma once
// CTarveloApp: start-up in its fixed order and the commands that need no
// window (New, Open, the recent packets, Delete, Printer Font, Print Setup,
// About, Exit, Help), plus the user's keys tried before any other.

#include <QFont>
#include "app/help_window.h"
#include "app/progress_window.h"
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/reply_saver.h"
#include "app/user_keys.h"
#include "bluewave/doc_hooks.h"
#include "framework/command_target.h"
#include "packets/unpack.h"
#include "platform/document.h"
#include "platform/prompter.h"
#include "qwk/qwk_converter.h"
#include "read/read_services.h"
#include "read/read_window_host.h"
#include "reading/navigator.h"
#include "settings/fonts.h"
#include "write/write_services.h"
#include "write/write_windows.h"

class QKeyEvent;
class QPrinter;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

class CMainFrame;
class CBWaveView;
class CHelpWindow;

class CTarveloApp : public QObject, public CommandTarget {
    Q_OBJECT
public:
    CTarveloApp(settings::Store& settings, platform::Prompter& prompter, platform::Yield& yield);
    ~CTarveloApp() override;

    // False when the program has to end (the command-line packet could not
    // be unpacked). args holds the command line without the program name;
    // early, when given, is the command-line packet's unpack begun already.
    bool initInstance(const QStringList& args, std::unique_ptr<packets::EarlyUnpack> early = nullptr);

    CMainFrame* frame() const { return frame_.get(); }
    // The frame has closed (Exit): the program ends, whatever is still running.
    bool ended() const { return ended_; }
    CHelpWindow* helpWindow() const { return help_; }
    const QStringList& recentFiles() const { return recent_; }
    const std::vector<app::UserKey>& userKeys() const { return userKeys_; }
    const QFont& readFont() const { return readFont_; }
    const QFont& printFont() const { return printFont_; }
    bool inContextHelp() const { return contextHelp_; }

    // Unpacks and opens a packet; false when it could not be unpacked.
    bool openPacket(const QString& path);
    // The commands' own entry points (also used by tests).
    void fileOpen();
    void fileNew();
    void deletePackets();
    // One question, then every file; a refusal stops with "Command failed.".
    void deletePacketFiles(const QStringList& files);
    void openRecent(int index);
    void printerFont();
    void about();
    void showHelp(const QString& page);

    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFrame();
    void loadFonts();
    void showWelcome();
    void showSetup();
    bool openCommandLine(const QString& given, const QString& path,
                         std::unique_ptr<packets::EarlyUnpack> early);
    // Unpacks into current_ (taking early over when it is this packet's);
    // false when there is nothing to open, also when the frame closed during
    // the archiver's wait.
    bool unpackForOpening(const QString& path, packets::UnpackResult* outcome = nullptr,
                          std::unique_ptr<packets::EarlyUnpack> early = nullptr);
    bool openDocument(const QString& path);
    std::unique_ptr<bluewave::CTarveloDoc> makeDocument();
    CBWaveView* addWindow(std::unique_ptr<bluewave::CTarveloDoc> doc);
    bluewave::CTarveloDoc* openSecondWindow(bluewave::CTarveloDoc& source);
    // Areas / Rebuild Indices: every window on the packet enters it anew.
    void rebuildIndices(bluewave::CTarveloDoc& doc);
    void connectReadServices();
    void connectWriteServices();
    bool closeAllDocuments();
    void addRecent(const QString& path);
    void loadRecent();
    void saveRecent();
    bool refuseWhileBusy();
    void enterContextHelp();
    void leaveContextHelp();
    bool contextHelpFor(int id);
    bool translateUserKey(QKeyEvent* event);
    bool translateAccelerator(QKeyEvent* event);
    bool keyBelongsToFrame(QObject* watched) const;
    QString contextPage() const;

    settings::Store& settings_;
    platform::Prompter& prompter_;
    platform::Yield& yield_;
    app::UploadReplySaver replySaver_;
    CProgressWindow progress_;
    qwk::PacedYield pacedYield_;
    qwk::QwkConverter qwk_;
    // The windows' documents point at these: they outlive the frame.
    ReadWindowHost readHost_;
    reading::Navigator navigator_{settings_, prompter_, &readHost_};
    ReadServices readServices_{settings_, prompter_, navigator_};
    WriteServices writeServices_{settings_, prompter_};
    bluewave::DocHooks hooks_;
    platform::DocumentTemplate readTemplate_;
    platform::DocumentTemplate writeTemplate_;
    WriteWindows writeWindows_;
    packets::CurrentPacket current_;
    std::unique_ptr<CMainFrame> frame_;
    QPointer<CHelpWindow> help_;
    std::unique_ptr<QPrinter> printer_;
    QStringList recent_;
    std::vector<app::UserKey> userKeys_;
    QFont readFont_;
    QFont printFont_;
    std::optional<settings::FontRecord> readRecord_;
    bool contextHelp_ = false;
    bool ended_ = false;
};

} // namespace tarvelo::gui
