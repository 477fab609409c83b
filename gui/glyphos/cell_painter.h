#pragma once
// Paints character cells the way a VGA text screen showed them: 16 pixels
// high, 8 or 9 wide. Block, shade and line-drawing characters are drawn as
// shapes that fill the cell, so BBS art joins without gaps whatever the font
// does, and those cells come out the same on every machine.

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

inline constexpr int kCellHeight = 16;
inline constexpr int kNarrowCellWidth = 8;
inline constexpr int kWideCellWidth = 9;

class CellPainter {
public:
    explicit CellPainter(int cellWidth = kNarrowCellWidth);

    QSize cellSize() const { return cell_; }
    const QFont& font() const { return font_; }

    // Fills the cell at pixel (x, y) with its background and draws its byte.
    void paint(QPainter& painter, int x, int y, unsigned char byte, viewer::Rgb ink, viewer::Rgb paper);

    // The drawn cells of rows firstRow.. and columns firstColumn.., the first
    // of them at pixel (0, 0); cells where nothing was drawn are left alone.
    void paintCells(QPainter& painter, const viewer::Screen& screen, const viewer::Look& look,
                    long long firstRow, int firstColumn, int rows, int columns);

private:
    bool paintBlock(QPainter& painter, const QRect& rect, unsigned char byte, viewer::Rgb ink,
                    viewer::Rgb paper);
    void paintBoxLines(QPainter& painter, const QRect& rect, unsigned char byte, const QColor& ink,
                       const QColor& paper);
    const QBrush& shadeBrush(unsigned char byte, viewer::Rgb ink, viewer::Rgb paper);

    QFont font_;
    QSize cell_;
    int baseline_ = 0;
    int line_ = 1; // thickness of a drawn line, and the gap inside a double one
    std::array<QString, 256> glyphs_;
    QHash<quint64, QBrush> shadeBrushes_;
};

} // namespace glyphos::gui
