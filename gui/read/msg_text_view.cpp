/*
 * Shows the current message in a read-only editor with a fixed wrap width, and turns keys and
 * commands into navigation, copying, printing and display switches. Text takes one path: shownText
 * applies the reading aids to the document's text, messageDisplayText converts it, and
 * showMessageText puts it in the pane. Printing starts from shownText too, so paper follows the
 * switches. Replacing the text replaces its blocks, so the row pitch is applied again after each
 * change.
 */
#include "read/msg_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainterPath>
#include <QPrinter>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include "bluewave/tarvelo_doc.h"
#include "chrome/lock_keys.h"
#include "platform/cp437.h"
#include "framework/resources.h"
#include "read/display_text.h"
#include "read/header_lines.h"
#include "read/message_printer.h"
#include "read/read_services.h"
#include "reading/navigator.h"
#include "reading/reading_aids.h"
#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::gui {

namespace {
constexpr int kEditCopy = 57634;
constexpr int kEditSelectAll = 57642;
constexpr char16_t kFullBlock = 0x2588;
constexpr int kTabColumns = 8;

// Height of the full-block glyph's outline, from whichever font draws it;
// 0 when none does.
qreal fullBlockHeight(const QFont& font)
{
    // A layout is used instead of the font's own metrics because it resolves fallback: each glyph
    // run names the raw font that really draws the glyph.
    QTextLayout layout(QString(QChar(kFullBlock)), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qreal height = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            height = qMax(height, run.rawFont().pathForGlyph(glyph).boundingRect().height());
    return height;
}

int measuredRowPitch(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const int natural = qCeil(metrics.height());
    const qreal block = fullBlockHeight(font);
    if (block <= 0)
        return natural;
    // Many fonts draw their line and block glyphs shorter than their line
    // height (or leave them to a fallback font that does); rows that far
    // apart show gaps in every box. Never closer than ordinary text needs.
    const int text = qCeil(metrics.tightBoundingRect(QStringLiteral("Xgjy")).height());
    // With a natural height of 20 and a text height of 14, a block of 17.6 gives 17, one of 10
    // gives 14 and one of 30 gives 20. Rounding down lets stacked blocks meet instead of leaving a
    // gap. The inner minimum keeps the lower bound from passing the upper one.
    return qBound(qMin(text, natural), qFloor(block), natural);
}

} // namespace

CMsgTextView::CMsgTextView(bluewave::CTarveloDoc& doc, ReadServices& services, QWidget* parent)
    : QTextEdit(parent), doc_(doc), services_(services)
{
    setObjectName(QStringLiteral("MessageText"));
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Comes after the switch to pixel wrapping, since wrapWidth gives pixels, and before the first
    // text, since showMessageText applies the row pitch measured here.
    applyFont();
    doc_.addView(*this);
    showMessageText();
}

std::string CMsgTextView::shownText() const
{
    const reading::TextAids aids{services_.settings.get(settings::key::ScreenControlLines) != 0,
                                 rot13_};
    return reading::shownText(doc_.messageText(), aids);
}

void CMsgTextView::showMessageText()
{
    setPlainText(messageDisplayText(shownText()));
    applyRowPitch();
    // Set while the pane is still tiny, the caret scrolls the first line
    // off; a message always starts at its top.
    verticalScrollBar()->setValue(0);
}

CMsgTextView::~CMsgTextView()
{
    doc_.removeView(*this);
}

int CMsgTextView::wrapWidth() const
{
    // The width is the document's page, margins included.
    return qCeil(kWrapColumns * averageCharWidth(font()) + 2 * document()->documentMargin());
}

void CMsgTextView::applyRowPitch()
{
    const int pitch = rowPitch_;
    QTextBlockFormat format;
    format.setLineHeight(pitch, QTextBlockFormat::FixedHeight);
    // A separate cursor, so selecting the whole document here leaves the reader's own caret and
    // selection alone. Merging changes the line height and keeps the other block properties.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    // Up and Down move one row, not QTextEdit's 20 pixels.
    verticalScrollBar()->setSingleStep(pitch);
}

void CMsgTextView::applyFont()
{
    // The font must be set first: the tab stops, wrap width and row pitch below are all measured
    // from font().
    setFont(readFontOf(doc_));
    document()->setDefaultFont(font());
    setTabStopDistance(kTabColumns * averageCharWidth(font()));
    setLineWrapColumnOrWidth(wrapWidth());
    rowPitch_ = measuredRowPitch(font());
    applyRowPitch();
}

void CMsgTextView::resizeEvent(QResizeEvent* event)
{
    // The average width on resize too: a wider maximum width would let a
    // proportional font run past 78 columns.
    if (lineWrapColumnOrWidth() != wrapWidth())
        setLineWrapColumnOrWidth(wrapWidth());
    QTextEdit::resizeEvent(event);
}

void CMsgTextView::onUpdate(platform::Document&, int hint)
{
    if (hint == bluewave::kHintFontChanged) {
        applyFont();
    } else if (hint == bluewave::kHintNewMessage) {
        // This switch lasts for one message, so the next starts with it off. The control line
        // setting is stored in the settings and carries over.
        rot13_ = false;
        showMessageText();
    } else if (hint == kHintTextAids) {
        showMessageText();
    }
}

std::vector<std::string> CMsgTextView::displayLines() const
{
    // Every block laid out, not only those on screen.
    document()->documentLayout()->documentSize();
    std::vector<std::string> lines;
    // A block is one line of the text, and a wrapped block gives one result per row. The result
    // therefore changes with the font and wrap width.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block with no laid-out rows is added whole, so its text is not lost.
        if (count == 0)
            lines.push_back(platform::utf8ToCp437(text.toStdString()));
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back(platform::utf8ToCp437(text.mid(line.textStart(), line.textLength()).toStdString()));
        }
    }
    return lines;
}

void CMsgTextView::scrollPage(bool down)
{
    verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                            : QAbstractSlider::SliderPageStepSub);
}

bool CMsgTextView::scrollLockOn() const
{
    // A scrollLock function in the services takes precedence over the keyboard's state.
    return services_.scrollLock ? services_.scrollLock() : lockKeyState().scroll;
}

void CMsgTextView::keyPressEvent(QKeyEvent* event)
{
    // Other modifier bits are masked out: arrow keys can arrive with the keypad bit set, and would
    // then fail the comparison with NoModifier.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool plain = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    // With scroll lock on, the arrows go to QTextEdit as ordinary caret keys. Shift and Alt
    // combinations go there too, so Shift with an arrow can still extend a selection.
    if (!scrollLockOn() && (plain || ctrl)) {
        reading::Navigator& nav = services_.navigator;
        switch (event->key()) {
        case Qt::Key_Right:
            ctrl ? nav.nextArea(doc_) : nav.nextMessage(doc_);
            return;
        case Qt::Key_Left:
            ctrl ? nav.previousArea(doc_) : nav.previousMessage(doc_);
            return;
        case Qt::Key_Down:
            if (plain) {
                verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                return;
            }
            // Ctrl with Down or Up is not taken here and goes on to QTextEdit.
            break;
        case Qt::Key_Up:
            if (plain) {
                verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
                return;
            }
            break;
        default:
            break;
        }
    }
    QTextEdit::keyPressEvent(event);
}

bool CMsgTextView::printTo(QPrinter& printer)
{
    // This must come before the next line, where a local named font hides the widget's font(). The
    // local may be empty, and printMessage then uses the printer's own font. The widget's
    // resolution is passed because a pixel size was measured on its screen.
    const QFont programFont = services_.printerFont ? services_.printerFont() : font();
    const auto font = printerFontFor(programFont, printer, logicalDpiX(), logicalDpiY());
    return printMessage(printer, font, reading::headerItems(reading::headerFacts(doc_)),
                        shownText());
}

void CMsgTextView::print()
{
    printWithDialog(this, services_.printer ? services_.printer() : nullptr, ownPrinter_,
                    [this](QPrinter& printer) { return printTo(printer); });
}

bool CMsgTextView::updateCommand(CmdUI& ui)
{
    // True tells the caller that the command belongs to this view, even when no state had to be
    // set.
    switch (ui.id()) {
    case kEditCopy:
        ui.enable(textCursor().hasSelection());
        return true;
    case kEditSelectAll:
    case cmd::FilePrint:
        return true;
    case kShowControlLines:
        ui.setCheck(services_.settings.get(settings::key::ScreenControlLines) != 0);
        return true;
    case kRot13:
        ui.setCheck(rot13_);
        return true;
    default:
        return false;
    }
}

void CMsgTextView::toggleControlLines()
{
    const bool show = services_.settings.get(settings::key::ScreenControlLines) == 0;
    // Stored before the views are told, because each reads the setting again in shownText and
    // would otherwise show the old state.
    services_.settings.set(settings::key::ScreenControlLines, show ? 1 : 0);
    // Every Read Window follows the setting, not only this one.
    if (platform::DocumentTemplate* owner = doc_.documentTemplate()) {
        for (platform::Document* each : owner->documents())
            each->updateAllViews(kHintTextAids);
    } else {
        // Without a template there is no list of other documents to reach, so this document's
        // views alone are told.
        doc_.updateAllViews(kHintTextAids);
    }
}

bool CMsgTextView::onCommand(int id)
{
    switch (id) {
    case kEditCopy:
        copy();
        return true;
    case kEditSelectAll:
        selectAll();
        return true;
    case cmd::FilePrint:
        print();
        return true;
    case kShowControlLines:
        toggleControlLines();
        return true;
    case kRot13:
        // The flag belongs to this view, so no other is told. Showing the text again also returns
        // to the top of the message.
        rot13_ = !rot13_;
        showMessageText();
        return true;
    default:
        return false;
    }
}

} // namespace tarvelo::gui
