#pragma once
// Packet text (CP437 bytes) as the Read Window shows it.

#include <QFont>
#include <QString>

#include <string_view>
#include <vector>

#include "read/header_lines.h"

class QPainter;
class QPaintDevice;

namespace tarvelo::bluewave {
class CTarveloDoc;
}

namespace tarvelo::gui {

// A message text: CR LF and LF end lines, tabs stay, every other byte shows
// its DOS glyph (line drawing, blocks, the graphic control characters).
QString messageDisplayText(std::string_view cp437);
// A header field: every byte its glyph.
QString fieldDisplayText(std::string_view cp437);

// The average character width that columns are counted in: the mean
// advance of the letters, which for a fixed-pitch font is every
// character's. Qt's own average comes from a font table and is rounded to
// whole pixels; 79 of them can be 88 columns of a monospaced font.
qreal averageCharWidth(const QFont& font, QPaintDevice* device = nullptr);

// The window's reading font, made from the document's font record.
QFont readFontOf(const bluewave::CTarveloDoc& doc);

// Draws the header lines with font from top down in the painter's pen
// (line height h = height + leading, columns in average character widths,
// both measured on device). Returns the y below the fourth line.
int drawHeaderLines(QPainter& painter, const QFont& font, QPaintDevice* device,
                    const std::vector<reading::HeaderItem>& items, int top);

} // namespace tarvelo::gui
