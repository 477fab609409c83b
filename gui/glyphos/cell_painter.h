#pragma once
// Paints one character cell the way a VGA text screen showed it. Block,
// shade and line-drawing characters are drawn as shapes that fill the cell,
// so BBS art joins without gaps whatever the font does.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>

#include <array>

#include "viewer/ansi_render.h"

class QPainter;

namespace glyphos::gui {

class CellPainter {
public:
    CellPainter();

    QSize cellSize() const { return cell_; }
    const QFont& font() const { return font_; }

    // Fills the cell at pixel (x, y) with its background and draws its byte.
    void paint(QPainter& painter, int x, int y, const viewer::Cell& cell);

private:
    bool paintBlock(QPainter& painter, const QRect& rect, const viewer::Cell& cell);
    void paintShade(QPainter& painter, const QRect& rect, const viewer::Cell& cell);
    void paintBoxLines(QPainter& painter, const QRect& rect, unsigned char byte, const QColor& ink,
                       const QColor& paper);
    const QBrush& shadeBrush(unsigned char byte, viewer::Rgb ink, viewer::Rgb paper);

    QFont font_;
    QSize cell_;
    int ascent_ = 0;
    int line_ = 1; // thickness of a drawn line, and the gap inside a double one
    std::array<QString, 256> glyphs_;
    QHash<quint64, QBrush> shadeBrushes_;
};

} // namespace glyphos::gui
