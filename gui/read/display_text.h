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

// The window's reading font, made from the document's font record.
QFont readFontOf(const bluewave::CTarveloDoc& doc);

// Draws the header lines with font from top down in the painter's pen
// (line height h = height + leading, columns in average character widths,
// both measured on device). Returns the y below the fourth line.
int drawHeaderLines(QPainter& painter, const QFont& font, QPaintDevice* device,
                    const std::vector<reading::HeaderItem>& items, int top);

} // namespace tarvelo::gui
