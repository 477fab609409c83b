#pragma once
// CBWReplyTextVw: the Write Window's lower pane, the reply's text. Lines
// wrap at 75 columns plus one whatever the window's width, and the lines as
// wrapped on screen are what the reply file holds. Insert toggles the
// program-wide overtype mode.

#include <QTextEdit>

#include <memory>

#include "framework/command_target.h"
#include "platform/document.h"
#include "replies/display_lines.h"

class QPrinter;

namespace tarvelo::replies {
class CBWRepDoc;
}

namespace tarvelo::gui {

struct WriteServices;

class CBWReplyTextVw : public QTextEdit,
                       public replies::ReplyTextPane,
                       public platform::ViewSink,
                       public CommandTarget {
    Q_OBJECT
public:
    CBWReplyTextVw(replies::CBWRepDoc& doc, WriteServices& services, QWidget* parent = nullptr);
    ~CBWReplyTextVw() override;

    static constexpr int kWrapColumns = 75 + 1;
    // Files of this size or larger are not pasted.
    static constexpr qint64 kPasteLimit = 32768;

    // One flag for the whole program.
    static bool overtype();
    static void setOvertype(bool on);

    int wrapWidth() const;

    // ReplyTextPane: CP437, CR LF between lines.
    std::string text() const override;
    void setText(std::string text) override;
    std::vector<std::string> displayLines() const override;
    std::string cannotSave() const override;

    // Paste From File without the file dialog; false when nothing was pasted.
    bool pasteFromFile(const QString& path);
    void insertSignature();
    // The reply onto printer, without a dialog.
    bool printTo(QPrinter& printer);

    void onUpdate(platform::Document& document, int hint) override;
    bool updateCommand(CmdUI& ui) override;
    bool onCommand(int id) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void applyFont();
    void applyCaret();
    void choosePasteFile();
    void print();
    void spellCheck();

    replies::CBWRepDoc& doc_;
    WriteServices& services_;
    std::unique_ptr<QPrinter> ownPrinter_;
};

// Text typed into the Write Window as the reply files hold it, and back.
std::string toReplyBytes(const QString& text);
QString fromReplyBytes(std::string_view cp437);

} // namespace tarvelo::gui
