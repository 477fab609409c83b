#pragma once
// CMsgTextView: the Read Window's lower pane, the message text read-only,
// wrapped at 78 columns plus one. The arrow keys move through the packet
// while Scroll Lock is off. Printing of the message goes through it. It
// hides control lines unless View / Show Control Lines is on (a setting of
// every window) and applies ROT13 to the message shown on request.

#include <QTextEdit>

#include <memory>
#include <string>
#include <vector>

#include "framework/command_target.h"
#include "platform/document.h"

#include <QPrinter>

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

struct ReadServices;

class CMsgTextView : public QTextEdit, public platform::ViewSink, public CommandTarget {
    Q_OBJECT
public:
    CMsgTextView(bluewave::CTarveloDoc& doc, ReadServices& services, QWidget* parent = nullptr);
    ~CMsgTextView() override;

    static constexpr int kShowControlLines = 50060;
    static constexpr int kRot13 = 50061;
    // Update hint: the control-line setting changed; the text is shown again.
    static constexpr int kHintTextAids = kShowControlLines;

    // Columns of the formatting rectangle: 78 and one for the caret.
    static constexpr int kWrapColumns = 79;
    int wrapWidth() const;
    // Distance between text rows: line and block glyphs of one row meet
    // those of the next. Measured when the font is set.
    int rowPitch() const { return rowPitch_; }

    void scrollPage(bool down);
    // The message's lines as wrapped on screen, CP437: what a reply quotes.
    std::vector<std::string> displayLines() const;
    // The text as shown: control lines hidden or not, ROT13 or not (CP437).
    std::string shownText() const;
    // The message onto printer, without a dialog.
    bool printTo(QPrinter& printer);

    void onUpdate(platform::Document& document, int hint) override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMessageText();
    bool scrollLockOn() const;
    void applyFont();
    void applyRowPitch();
    void print();
    void toggleControlLines();

    bluewave::CTarveloDoc& doc_;
    ReadServices& services_;
    std::unique_ptr<QPrinter> ownPrinter_; // without the application's printer
    int rowPitch_ = 0;
    bool rot13_ = false; // for the message shown only
};

} // namespace tarvelo::gui
