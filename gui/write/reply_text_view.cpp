/*
 * Edits the reply's text and hands it to the reply document in the form the reply files use. The
 * constructor fills the editor from the document and then registers it as a view and as the text
 * pane, so the document can fetch the text or its wrapped lines and can announce a new font
 * through onUpdate. Text passes between Qt's Unicode and CP437 in toReplyBytes and fromReplyBytes.
 * Commands come in through updateCommand and onCommand, whose switches must list the same ids. The
 * overtype flag is shared by all editors, so each one refreshes its caret when it gains the focus.
 */
#include "write/reply_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>

#include "framework/font_records.h"
#include "framework/resources.h"
#include "platform/cp437.h"
#include "read/display_text.h"
#include "read/message_printer.h"
#include "replies/rep_doc.h"
#include "replies/reply_export.h"
#include "write/spelling.h"
#include "write/write_services.h"
#include "write/write_texts.h"

namespace tarvelo::gui {

namespace {

constexpr int kEditUndo = 57643;
constexpr int kEditCut = 57635;
constexpr int kEditCopy = 57634;
constexpr int kEditPaste = 57637;
constexpr int kEditDelete = 57632;
constexpr int kEditSelectAll = 57642;
// Less 10000 this is also the string id of the file dialog's title: 50039 gives 40039.
constexpr int kPasteFromFile = 50039;
constexpr int kSpelling = 50025;
constexpr int kSign = 50031;
// In pixels, for insert mode; in overtype mode the caret is as wide as a character.
constexpr int kInsertCaretWidth = 2;

bool overtypeFlag = false;

QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

// Puts a CR before each LF, so "a", LF, "b" becomes "a", CR, LF, "b". The input is expected to
// have bare LF line ends, as toPlainText gives them.
std::string toReplyBytes(const QString& text)
{
    std::string out;
    for (char c : platform::typedTextToCp437(text.toStdString()).cp437) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The reverse of toReplyBytes: CR LF becomes the bare LF that the editor takes as one line break.
// A CR standing alone is dropped without breaking the line.
QString fromReplyBytes(std::string_view cp437)
{
    QString text = qs(platform::cp437ToUtf8(cp437));
    text.remove(QLatin1Char('\r'));
    return text;
}

bool CBWReplyTextVw::overtype()
{
    return overtypeFlag;
}

// Changes the flag alone. An open editor's caret keeps its old shape until that editor next runs
// applyCaret, for instance on gaining the focus.
void CBWReplyTextVw::setOvertype(bool on)
{
    overtypeFlag = on;
}

CBWReplyTextVw::CBWReplyTextVw(replies::CBWRepDoc& doc, WriteServices& services, QWidget* parent)
    : QTextEdit(parent), doc_(doc), services_(services)
{
    setObjectName(QStringLiteral("ReplyText"));
    // Pasted formatting is dropped, since the reply files hold characters only.
    setAcceptRichText(false);
    // A word longer than a whole line is broken at the wrap width instead of running past it.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // In this mode the value set in applyFont is read as pixels, not as columns.
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    applyFont();
    // setPlainText also resets the undo history, so Undo cannot take away the initial text.
    setPlainText(fromReplyBytes(doc_.initialText()));
    // Registration comes last, when the pane already has its font and text and can answer the
    // document.
    doc_.addView(*this);
    doc_.setTextPane(this);
}

// The document must still exist here; CBWReplyView sees to that by deleting its panes before its
// document.
CBWReplyTextVw::~CBWReplyTextVw()
{
    doc_.setTextPane(nullptr);
    doc_.removeView(*this);
}

// The document margin is added on both sides because the layout takes it out of the fixed width.
// With characters 8 pixels wide and a margin of 4 this is 76 * 8 + 8 = 616.
int CBWReplyTextVw::wrapWidth() const
{
    return qCeil(kWrapColumns * averageCharWidth(font()) + 2 * document()->documentMargin());
}

// The font is set first because the tab stops, the wrap width and the caret are all measured from
// font(). Recomputing the wrap width keeps the limit at 76 average characters whatever the font
// size.
void CBWReplyTextVw::applyFont()
{
    setFont(toQFont(doc_.replyFont()));
    document()->setDefaultFont(font());
    setTabStopDistance(8 * averageCharWidth(font()));
    setLineWrapColumnOrWidth(wrapWidth());
    applyCaret();
}

void CBWReplyTextVw::applyCaret()
{
    // At least one pixel, so that the caret stays visible in a tiny font.
    setCursorWidth(overtypeFlag ? qMax(1, qRound(averageCharWidth(font()))) : kInsertCaretWidth);
}

// --- the text as the reply files hold it ----------------------------------------

std::string CBWReplyTextVw::text() const
{
    return toReplyBytes(toPlainText());
}

void CBWReplyTextVw::setText(std::string text)
{
    setPlainText(fromReplyBytes(text));
}

// Returns one entry per line as wrapped, so a paragraph of 100 characters in a fixed-width font
// usually gives two. The entries carry no line ends.
std::vector<std::string> CBWReplyTextVw::displayLines() const
{
    // The layout of every block, not only of those on screen.
    document()->documentLayout()->documentSize();
    std::vector<std::string> lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            // A block without laid-out lines still gives one entry, so that its text or its blank
            // line is not lost.
            lines.push_back(platform::typedTextToCp437(text.toStdString()).cp437);
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString part = text.mid(line.textStart(), line.textLength());
            lines.push_back(platform::typedTextToCp437(part.toStdString()).cp437);
        }
    }
    return lines;
}

// An empty result means that every character has a CP437 form; otherwise it is the message to
// show, with the character and its line.
std::string CBWReplyTextVw::cannotSave() const
{
    const auto typed = platform::typedTextToCp437(toPlainText().toStdString());
    if (!typed.unmappable)
        return {};
    return write_text::unsavableCharacter(qs(platform::describeChar(typed.unmappable->ch)),
                                          qsizetype(typed.unmappable->line))
        .toStdString();
}

// --- keys ----------------------------------------------------------------------

void CBWReplyTextVw::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked out, so Insert on the keypad toggles too. Shift+Insert and
    // Ctrl+Insert fail the test below and keep their clipboard meaning.
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        overtypeFlag = !overtypeFlag;
        applyCaret();
        if (services_.overtypeChanged)
            services_.overtypeChanged(overtypeFlag);
        return;
    }
    const QString typed = event->text();
    // Enter, Backspace and the like carry no printable text, so they never overwrite a character.
    const bool character = !typed.isEmpty() && typed.at(0).isPrint() && !(mods & Qt::ControlModifier);
    if (overtypeFlag && character) {
        // The character after the caret goes, except at a line end.
        QTextCursor cursor = textCursor();
        // An existing selection is left as it is, because typing replaces it anyway.
        if (!cursor.hasSelection() && !cursor.atBlockEnd()) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            // The character is only selected here; the base class replaces it on inserting the
            // typed one. With the caret before "AB", typing x gives "xB".
            setTextCursor(cursor);
        }
    }
    QTextEdit::keyPressEvent(event);
}

void CBWReplyTextVw::focusInEvent(QFocusEvent* event)
{
    // Another Write Window may have changed the mode.
    applyCaret();
    QTextEdit::focusInEvent(event);
}

// --- commands --------------------------------------------------------------------

bool CBWReplyTextVw::pasteFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The limit itself is refused: 32767 bytes pass, 32768 do not.
    if (size <= 0 || size >= kPasteLimit)
        return false;
    const QByteArray bytes = file.readAll();
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    // Files from this system are UTF-8; older ones are DOS text.
    QString text = platform::isValidUtf8(view) ? QString::fromUtf8(bytes) : fromReplyBytes(view);
    // A byte order mark is not part of the text.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(QLatin1Char('\r'));
    // Tested again because a file of nothing but CRs or a byte order mark is empty by now.
    if (text.isEmpty())
        return false;
    // Goes in at the caret and replaces the selection, if there is one.
    insertPlainText(text);
    return true;
}

void CBWReplyTextVw::choosePasteFile()
{
    const QString path = QFileDialog::getOpenFileName(this, loadString(kPasteFromFile - 10000), QString(),
                                                      write_text::TextFilesFilter);
    if (!path.isEmpty())
        pasteFromFile(path);
}

void CBWReplyTextVw::insertSignature()
{
    insertPlainText(fromReplyBytes(doc_.signature()));
}

void CBWReplyTextVw::spellCheck()
{
    checkSpelling(*this, services_.settings, services_.prompter);
}

// Prints the reply in its exported form, taken from the document, so paper and export file share
// the same header lines and text.
bool CBWReplyTextVw::printTo(QPrinter& printer)
{
    // Without a printer font service the editor's own font is used.
    const QFont programFont = services_.printerFont ? services_.printerFont() : font();
    const auto printFont = printerFontFor(programFont, printer, logicalDpiX(), logicalDpiY());
    const replies::ExportedReply reply = replies::exportedReplyOf(doc_);
    std::vector<reading::HeaderItem> header;
    int row = 0;
    // Each header line gets its own row, counted from 0.
    for (const std::string& line : replies::replyHeaderLines(reply, replies::replyDate(doc_)))
        header.push_back(reading::HeaderItem{row++, 0, 0, line});
    std::string body;
    // The last line is ended too: "Hi" and "Bob" become "Hi", CR LF, "Bob", CR LF.
    for (const std::string& line : reply.lines)
        body += line + "\r\n";
    return printMessage(printer, printFont, header, body);
}

void CBWReplyTextVw::print()
{
    printWithDialog(this, services_.printer ? services_.printer() : nullptr, ownPrinter_,
                    [this](QPrinter& printer) { return printTo(printer); });
}

// Other hints need no work here, since the document fetches the text from this pane when it wants
// it.
void CBWReplyTextVw::onUpdate(platform::Document&, int hint)
{
    if (hint == replies::kHintReplyFontChanged)
        applyFont();
}

// True claims the command even when it is disabled; false leaves it to the next target in the
// window's command chain.
bool CBWReplyTextVw::updateCommand(CmdUI& ui)
{
    switch (ui.id()) {
    case kEditUndo:
        ui.enable(document()->isUndoAvailable());
        return true;
    case kEditCut:
    case kEditCopy:
    case kEditDelete:
        ui.enable(textCursor().hasSelection());
        return true;
    case kEditPaste:
        ui.enable(canPaste());
        return true;
    case kEditSelectAll:
    case kPasteFromFile:
    case kSpelling:
    case kSign:
    case cmd::FilePrint:
        return true;
    default:
        return false;
    }
}

bool CBWReplyTextVw::onCommand(int id)
{
    switch (id) {
    case kEditUndo: undo(); return true;
    case kEditCut: cut(); return true;
    case kEditCopy: copy(); return true;
    case kEditPaste: paste(); return true;
    // textCursor() returns a copy, but removing text through it edits the document itself. Without
    // a selection it does nothing.
    case kEditDelete: textCursor().removeSelectedText(); return true;
    case kEditSelectAll: selectAll(); return true;
    case kPasteFromFile: choosePasteFile(); return true;
    case kSpelling: spellCheck(); return true;
    case kSign: insertSignature(); return true;
    case cmd::FilePrint: print(); return true;
    default: return false;
    }
}

} // namespace tarvelo::gui
