/*
 * Turns CP437 packet bytes into Unicode text and measures and paints the header lines with it.
 * Message text keeps its line ends and tabs as controls, while header fields turn every byte into
 * a glyph, so a stray line end cannot break a header line.
 */
#include "read/display_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include "bluewave/tarvelo_doc.h"
#include "framework/font_records.h"
#include "platform/cp437.h"

namespace tarvelo::gui {

namespace {

void append(QString& out, char32_t ch)
{
    out += QString::fromUcs4(&ch, 1);
}

} // namespace

QString messageDisplayText(std::string_view cp437)
{
    QString out;
    out.reserve(qsizetype(cp437.size()));
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cp437[i]);
        // The CR of a CR LF pair is dropped and the LF writes the break, so "A\r\nB" becomes
        // "A\nB". A lone CR, also as the last byte, falls through and breaks the line itself.
        if (byte == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n')
            continue;
        if (byte == '\n' || byte == '\r')
            out += QLatin1Char('\n');
        else if (byte == '\t')
            out += QLatin1Char('\t');
        else if (byte < 0x80 && byte >= 0x20 && byte != 0x7F)
            out += QLatin1Char(char(byte));
        else
            append(out, platform::cp437Glyph(byte));
    }
    return out;
}

QString fieldDisplayText(std::string_view cp437)
{
    QString out;
    for (const char c : cp437)
        append(out, platform::cp437Glyph(static_cast<unsigned char>(c)));
    return out;
}

qreal averageCharWidth(const QFont& font, QPaintDevice* device)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    return metrics.horizontalAdvance(letters) / letters.size();
}

QFont readFontOf(const bluewave::CTarveloDoc& doc)
{
    return toQFont(doc.displayFont());
}

int drawHeaderLines(QPainter& painter, const QFont& font, QPaintDevice* device,
                    const std::vector<reading::HeaderItem>& items, int top)
{
    const QFontMetrics metrics(font, device);
    const int h = metrics.lineSpacing();
    const qreal w = averageCharWidth(font, device);
    painter.save();
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const auto& item : items) {
        // Only the sum of columns is rounded, so errors do not add up: column 10 at width 7.4 with
        // offset 2 gives 76. drawText takes the baseline as y, hence the ascent.
        const int x = qRound(item.column * w) + item.offset;
        painter.drawText(x, top + item.line * h + metrics.ascent(), fieldDisplayText(item.text));
    }
    painter.restore();
    // Four lines are counted however many items there were.
    return top + 4 * h;
}

} // namespace tarvelo::gui
