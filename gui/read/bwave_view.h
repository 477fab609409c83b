#pragma once
// CBWaveView: the Read Window. A document window split in two rows, the
// header lines above and the message text below; it owns its packet
// document, carries out the reading commands and keeps its placement in
// the `Read Window` settings.

#include <QFont>

#include <memory>

#include "chrome/child_frame.h"
#include "chrome/window_placement.h"
#include "platform/document.h"

class QMdiSubWindow;
class QSplitter;

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

struct ReadServices;
class CMsgTextView;
class CTarveloView;

class CBWaveView : public CChildFrame {
    Q_OBJECT
public:
    static constexpr int kMenuId = 106;

    CBWaveView(std::unique_ptr<bluewave::CTarveloDoc> doc, ReadServices& services,
               QWidget* parent = nullptr);
    ~CBWaveView() override;

    bluewave::CTarveloDoc& document() const { return *doc_; }
    CTarveloView* headerView() const { return header_; }
    CMsgTextView* textView() const { return text_; }
    QSplitter* splitter() const { return splitter_; }

    // `Read Window` / `Zoomed` asks for a maximised start.
    bool wantsMaximised() const;
    // Moves the window (inside the MDI area) to the saved rectangle.
    void restorePlacement();
    // Shows the window in its MDI sub-window: maximised, or at the saved
    // rectangle.
    void placeSubWindow(QMdiSubWindow* sub) override;
    // Window / Save Position.
    void savePosition();
    // View Font's choice: this window's font, the default for new windows,
    // `ReadFont`, and the header pane fitted to it.
    void applyReadFont(const QFont& font);

    QSize sizeHint() const override;

    int menuId() const override { return kMenuId; }
    std::vector<CommandTarget*> commandChain() override;
    bool queryClose() override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // True (the user told) while an archiver runs.
    bool refuseWhileArchiving();
    void chooseFont();
    void viewAnsi();
    bool canForward() const;
    void closeWindow();
    QWidget* placementWidget() const;
    QSize mostOfTheArea() const;
    QRect defaultRect() const;
    WindowPlacement placement() const;

    std::unique_ptr<bluewave::CTarveloDoc> doc_;
    ReadServices& services_;
    QSplitter* splitter_;
    CTarveloView* header_;
    CMsgTextView* text_;
    std::unique_ptr<platform::ViewSink> titleFollower_;
    bool placed_ = false;
};

// The Read Window of a packet document, for CMainFrame::addChild; its
// placeSubWindow shows it where the settings say.
CBWaveView* createReadWindow(std::unique_ptr<bluewave::CTarveloDoc> doc, ReadServices& services);

} // namespace tarvelo::gui
