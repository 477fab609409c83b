/*
 * Prints a message through a QPainter: the header items first, then the text line by line, with a
 * new page when the running count reaches the page limit. printWithDialog settles which printer is
 * used and calls back; the callback makes the font with printerFontFor and passes it to
 * printMessage. Fonts are measured against the printer, so positions are in its units.
 */
#include "read/message_printer.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

#include "read/display_text.h"

namespace tarvelo::gui {

namespace {

constexpr int kTabColumns = 8;
constexpr int kLinesKeptFree = 8;
constexpr int kContinuationLines = 4;

// Tabs stop every eight average character widths, as the old text output did.
void drawExpanded(QPainter& painter, const QFontMetricsF& metrics, qreal charWidth, int y,
                  const QString& line)
{
    // The lower limit of 1 keeps the stop above zero for the division below. With a stop of 80,
    // text ending at 50 continues at 80, and text ending at 80 continues at 160.
    const qreal stop = kTabColumns * qMax(qreal(1), charWidth);
    qreal x = 0;
    const QStringList parts = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Text that ends on a stop goes on to the next, also when rounding
        // leaves it a hair short.
        if (i > 0)
            x = (std::floor(x / stop + 1e-6) + 1) * stop;
        // drawText takes the baseline, while y is the top of the line, hence the ascent.
        painter.drawText(QPointF(x, y + metrics.ascent()), parts[i]);
        x += metrics.horizontalAdvance(parts[i]);
    }
}

} // namespace

std::optional<QFont> printerFontFor(const QFont& programFont, const QPaintDevice& printer,
                                    int screenDpiX, int screenDpiY)
{
    if (programFont.family().compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QFont font = programFont;
    // A point size scales by itself; a pixel size was measured on the screen.
    if (font.pixelSize() > 0 && screenDpiY > 0 && screenDpiX > 0) {
        // From 96 to 600 dots per inch the ratio is 6.25, so 16 pixels become 100.
        const double ratioY = double(printer.logicalDpiY()) / screenDpiY;
        const double ratioX = double(printer.logicalDpiX()) / screenDpiX;
        font.setPixelSize(qMax(1, int(font.pixelSize() * ratioY)));
        // The pixel size covers the height alone. When the printer's resolutions differ, the
        // stretch corrects the width: ratios of 3.125 across and 6.25 down give 50 percent.
        if (qAbs(ratioX - ratioY) > 0.001)
            font.setStretch(qBound(1, int(100 * ratioX / ratioY), 4000));
    }
    return font;
}

QStringList printedLines(std::string_view cp437Text)
{
    QStringList lines;
    std::size_t start = 0;
    // The comparison includes the end, so an empty text still gives one empty line. "a\r\nb\n"
    // gives "a", "b" and an empty line, which is removed below.
    while (start <= cp437Text.size()) {
        std::size_t end = cp437Text.find('\n', start);
        if (end == std::string_view::npos)
            end = cp437Text.size();
        std::string line(cp437Text.substr(start, end - start));
        std::erase(line, '\r');
        lines.append(messageDisplayText(line));
        start = end + 1;
    }
    // Text that ends in a line end has no line after it.
    if (!cp437Text.empty() && cp437Text.back() == '\n')
        lines.removeLast();
    return lines;
}

int linesPerPage(int printableHeight, int lineHeight)
{
    // A height of 6000 with lines of 100 gives 60 - 8 = 52. A page of eight lines or fewer gives
    // zero or less, and printMessage then starts a new page before each text line.
    return lineHeight > 0 ? printableHeight / lineHeight - kLinesKeptFree : 0;
}

bool printMessage(QPrinter& printer, const std::optional<QFont>& font,
                  const std::vector<reading::HeaderItem>& header, std::string_view cp437Text)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFont used = font ? *font : painter.font();
    painter.setFont(used);
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Whole-pixel metrics set the line pitch; the fractional ones place text after tabs, where
    // rounding each part would add up.
    const QFontMetrics metrics(used, &printer);
    const QFontMetricsF exact(used, &printer);
    const qreal charWidth = averageCharWidth(used, &printer);
    const int h = qMax(1, metrics.lineSpacing());
    const int perPage = linesPerPage(printer.height(), h);

    int y = drawHeaderLines(painter, used, &printer, header, 0);
    int count = y / h + 1;
    for (const QString& line : printedLines(cp437Text)) {
        // Checked before drawing, so a text that just fills a page leaves no blank page behind it.
        // With a limit of 52, a continuation page runs from count 4 to 51, which is 48 lines.
        if (count >= perPage) {
            printer.newPage();
            painter.setFont(used);
            y = kContinuationLines * h;
            count = kContinuationLines;
        }
        drawExpanded(painter, exact, charWidth, y, line);
        y += h;
        ++count;
    }
    return painter.end();
}

void printWithDialog(QWidget* parent, QPrinter* printer, std::unique_ptr<QPrinter>& own,
                     const std::function<bool(QPrinter&)>& print)
{
    if (!printer) {
        // The caller holds this printer, so a later print gets the same object with the settings
        // left in it.
        if (!own)
            own = std::make_unique<QPrinter>();
        printer = own.get();
    }
    QPrintDialog dialog(printer, parent);
    // The whole message only.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    print(*printer);
    QApplication::restoreOverrideCursor();
}

} // namespace tarvelo::gui
