#pragma once
// A packet's document window until the Read Window takes its place: the
// packet's title and the text of the message the document has loaded.

#include <memory>

#include "bluewave/tarvelo_doc.h"
#include "chrome/child_frame.h"
#include "platform/document.h"

class QPlainTextEdit;

namespace tarvelo::gui {

class CPacketWindow : public CChildFrame, public platform::ViewSink {
    Q_OBJECT
public:
    CPacketWindow(std::unique_ptr<bluewave::CTarveloDoc> doc, const QFont& font,
                  QWidget* parent = nullptr);
    ~CPacketWindow() override;

    bluewave::CTarveloDoc& document() const { return *doc_; }
    QString shownText() const;

    int menuId() const override { return 106; }
    std::vector<CommandTarget*> commandChain() override { return {this}; }
    bool queryClose() override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;
    void onUpdate(platform::Document& document, int hint) override;

signals:
    void newWindowWanted(CPacketWindow* from);

private:
    void refresh();

    std::unique_ptr<bluewave::CTarveloDoc> doc_;
    QPlainTextEdit* text_;
};

} // namespace tarvelo::gui
