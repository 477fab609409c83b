#pragma once
// CBWReplyView: the Write Window. A document window split in two rows, the
// header form above and the reply's text below; it owns its reply document,
// carries out the commands of writing and keeps its placement in the
// `Write Window` settings.

#include <memory>

#include "chrome/child_frame.h"
#include "chrome/window_placement.h"

class QMdiSubWindow;
class QSplitter;

namespace tarvelo::replies {
class CBWRepDoc;
class NetmailAsker;
}

namespace tarvelo::gui {

struct WriteServices;
class CBWReplyHdrVw;
class CBWReplyTextVw;

class CBWReplyView : public CChildFrame {
    Q_OBJECT
public:
    static constexpr int kMenuId = 109;

    // newMessage: an Entry window, whose reply may be dropped unwritten
    // while it was never edited.
    CBWReplyView(std::unique_ptr<replies::CBWRepDoc> doc, WriteServices& services, bool newMessage,
                 QWidget* parent = nullptr);
    ~CBWReplyView() override;

    replies::CBWRepDoc& document() const { return *doc_; }
    CBWReplyHdrVw* headerView() const { return header_; }
    CBWReplyTextVw* textView() const { return text_; }
    QSplitter* splitter() const { return splitter_; }

    // The packet is closing: asks "Save Message ?" and closes the window
    // unless the answer is Cancel (returned false).
    bool closeForPacket();
    // File Close and File Save.
    void saveAndClose();
    // Export to file without the file dialog; false when it failed (told).
    bool exportTo(const QString& path);
    // The Carbon Copy dialog's answer: the reply saved, then once per name.
    void carbonCopy(const std::vector<std::string>& names);

    void placeSubWindow(QMdiSubWindow* sub) override;
    void savePosition();
    bool isWriteWindow() const override { return true; }
    QSize sizeHint() const override;

    int menuId() const override { return kMenuId; }
    std::vector<CommandTarget*> commandChain() override;
    bool queryClose() override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool neverEdited() const;
    void closeDecided();
    void chooseFont();
    void chooseExportFile();
    void runCarbonCopy();
    void fitHeaderPane(int height);
    QWidget* placementWidget() const;
    WindowPlacement placement() const;

    std::unique_ptr<replies::CBWRepDoc> doc_;
    WriteServices& services_;
    bool newMessage_;
    std::unique_ptr<replies::NetmailAsker> netmail_;
    QSplitter* splitter_;
    CBWReplyTextVw* text_;
    CBWReplyHdrVw* header_;
    bool decided_ = false;
    bool placed_ = false;
};

} // namespace tarvelo::gui
