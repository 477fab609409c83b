#include "glyphos/cell_painter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "platform/cp437.h"

namespace glyphos::gui {
namespace {

constexpr int kLargestFontPixelSize = 16;

QColor toQColor(viewer::Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

// The largest size whose letters fit an 8 x 16 cell; a 9-pixel cell keeps
// its ninth column for the gap between letters, as the VGA did.
QFont cellFont()
{
    // DejaVu Sans Mono carries every code page 437 glyph outside the drawn set.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setKerning(false);
    for (int size = kLargestFontPixelSize; size > 1; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.height() <= kCellHeight && metrics.horizontalAdvance(QLatin1Char('M')) <= kNarrowCellWidth)
            break;
    }
    return font;
}

// Arms of the line-drawing characters 0xB3-0xDA: weight up, down, left,
// right; 1 single, 2 double.
struct Arms {
    int up, down, left, right;
};

constexpr std::array<Arms, 0xDA - 0xB3 + 1> kBoxArms{{
    {1, 1, 0, 0}, // B3 │
    {1, 1, 1, 0}, // B4 ┤
    {1, 1, 2, 0}, // B5 ╡
    {2, 2, 1, 0}, // B6 ╢
    {0, 2, 1, 0}, // B7 ╖
    {0, 1, 2, 0}, // B8 ╕
    {2, 2, 2, 0}, // B9 ╣
    {2, 2, 0, 0}, // BA ║
    {0, 2, 2, 0}, // BB ╗
    {2, 0, 2, 0}, // BC ╝
    {2, 0, 1, 0}, // BD ╜
    {1, 0, 2, 0}, // BE ╛
    {0, 1, 1, 0}, // BF ┐
    {1, 0, 0, 1}, // C0 └
    {1, 0, 1, 1}, // C1 ┴
    {0, 1, 1, 1}, // C2 ┬
    {1, 1, 0, 1}, // C3 ├
    {0, 0, 1, 1}, // C4 ─
    {1, 1, 1, 1}, // C5 ┼
    {1, 1, 0, 2}, // C6 ╞
    {2, 2, 0, 1}, // C7 ╟
    {2, 0, 0, 2}, // C8 ╚
    {0, 2, 0, 2}, // C9 ╔
    {2, 0, 2, 2}, // CA ╩
    {0, 2, 2, 2}, // CB ╦
    {2, 2, 0, 2}, // CC ╠
    {0, 0, 2, 2}, // CD ═
    {2, 2, 2, 2}, // CE ╬
    {1, 0, 2, 2}, // CF ╧
    {2, 0, 1, 1}, // D0 ╨
    {0, 1, 2, 2}, // D1 ╤
    {0, 2, 1, 1}, // D2 ╥
    {2, 0, 0, 1}, // D3 ╙
    {1, 0, 0, 2}, // D4 ╘
    {0, 1, 0, 2}, // D5 ╒
    {0, 2, 0, 1}, // D6 ╓
    {2, 2, 1, 1}, // D7 ╫
    {1, 1, 2, 2}, // D8 ╪
    {1, 0, 1, 0}, // D9 ┘
    {0, 1, 0, 1}, // DA ┌
}};

// The VGA font's shade rows, as 4x2 tiles: light 25 %, medium 50 %, dark 75 %.
constexpr std::array<std::array<const char*, 2>, 3> kShadeTiles{{
    {"..#.", "#..."},
    {".#.#", "#.#."},
    {"##.#", ".###"},
}};

// Where the lines of one axis lie across the cell: [start, end) of the whole
// structure; for a double line the first rail is [start, start+t), the gap
// [start+t, start+t+g) and the second rail after it.
struct Span {
    int start, end;
};

Span lineSpan(int origin, int length, int weight, int t)
{
    if (weight == 2) {
        const int total = 3 * t;
        const int start = origin + (length - total) / 2;
        return {start, start + total};
    }
    if (weight == 1) {
        const int start = origin + (length - t) / 2;
        return {start, start + t};
    }
    return {origin + length / 2, origin + length / 2};
}

void fill(QPainter& p, int x0, int x1, int y0, int y1, const QColor& c)
{
    if (x1 > x0 && y1 > y0)
        p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), c);
}

} // namespace

CellPainter::CellPainter(int cellWidth)
    : font_(cellFont()), cell_(cellWidth == kWideCellWidth ? kWideCellWidth : kNarrowCellWidth, kCellHeight)
{
    const QFontMetrics metrics(font_);
    baseline_ = (kCellHeight - metrics.height()) / 2 + metrics.ascent();
    line_ = 1;
    for (int b = 0; b < 256; ++b) {
        const char32_t ch = tarvelo::platform::cp437Glyph(static_cast<unsigned char>(b));
        glyphs_[static_cast<std::size_t>(b)] = QString::fromUcs4(&ch, 1);
    }
}

void CellPainter::paint(QPainter& painter, int x, int y, unsigned char byte, viewer::Rgb ink,
                        viewer::Rgb paper)
{
    const QRect rect(QPoint(x, y), cell_);
    if (paintBlock(painter, rect, byte, ink, paper))
        return;
    painter.fillRect(rect, toQColor(paper));
    if (byte >= 0xB3 && byte <= 0xDA) {
        paintBoxLines(painter, rect, byte, toQColor(ink), toQColor(paper));
        return;
    }
    if (byte == 0x20 || byte == 0xFF)
        return;
    painter.save();
    painter.setClipRect(rect);
    painter.setFont(font_);
    painter.setPen(toQColor(ink));
    painter.drawText(QPoint(x, y + baseline_), glyphs_[byte]);
    painter.restore();
}

void CellPainter::paintCells(QPainter& painter, const viewer::Screen& screen, const viewer::Look& look,
                             long long firstRow, int firstColumn, int rows, int columns)
{
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const viewer::Cell cell = screen.at(firstColumn + c, firstRow + r);
            if (cell.drawn())
                paint(painter, c * cell_.width(), r * cell_.height(), cell.byte, look.ink(cell), look.paper(cell));
        }
    }
}

bool CellPainter::paintBlock(QPainter& painter, const QRect& r, unsigned char byte, viewer::Rgb inkRgb,
                             viewer::Rgb paperRgb)
{
    const QColor ink = toQColor(inkRgb);
    const QColor paper = toQColor(paperRgb);
    const int halfW = r.width() / 2;
    const int halfH = r.height() / 2;
    switch (byte) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
        // The brush origin stays at the painter's corner so the dots run on
        // across neighbouring cells.
        painter.fillRect(r, shadeBrush(byte, inkRgb, paperRgb));
        return true;
    case 0xDB:
        painter.fillRect(r, ink);
        return true;
    case 0xDC:
        painter.fillRect(QRect(r.left(), r.top(), r.width(), halfH), paper);
        painter.fillRect(QRect(r.left(), r.top() + halfH, r.width(), r.height() - halfH), ink);
        return true;
    case 0xDD:
        painter.fillRect(QRect(r.left(), r.top(), halfW, r.height()), ink);
        painter.fillRect(QRect(r.left() + halfW, r.top(), r.width() - halfW, r.height()), paper);
        return true;
    case 0xDE:
        painter.fillRect(QRect(r.left(), r.top(), halfW, r.height()), paper);
        painter.fillRect(QRect(r.left() + halfW, r.top(), r.width() - halfW, r.height()), ink);
        return true;
    case 0xDF:
        painter.fillRect(QRect(r.left(), r.top(), r.width(), halfH), ink);
        painter.fillRect(QRect(r.left(), r.top() + halfH, r.width(), r.height() - halfH), paper);
        return true;
    default:
        return false;
    }
}

const QBrush& CellPainter::shadeBrush(unsigned char byte, viewer::Rgb ink, viewer::Rgb paper)
{
    const quint64 key = (quint64(byte) << 48) | (quint64(ink.r) << 40) | (quint64(ink.g) << 32) |
                        (quint64(ink.b) << 24) | (quint64(paper.r) << 16) |
                        (quint64(paper.g) << 8) | quint64(paper.b);
    auto it = shadeBrushes_.find(key);
    if (it != shadeBrushes_.end())
        return *it;
    const auto& tile = kShadeTiles[static_cast<std::size_t>(byte - 0xB0)];
    QImage image(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, toQColor(tile[static_cast<std::size_t>(y)][x] == '#' ? ink : paper));
    return *shadeBrushes_.insert(key, QBrush(image));
}

void CellPainter::paintBoxLines(QPainter& p, const QRect& r, unsigned char byte, const QColor& ink,
                                const QColor& paper)
{
    const Arms a = kBoxArms[static_cast<std::size_t>(byte - 0xB3)];
    const int t = line_;
    const int x0 = r.left(), x1 = r.left() + r.width();
    const int y0 = r.top(), y1 = r.top() + r.height();
    const int vw = std::max(a.up, a.down);
    const int hw = std::max(a.left, a.right);
    const Span v = lineSpan(x0, r.width(), vw, t);
    const Span h = lineSpan(y0, r.height(), hw, t);

    // Double lines: a solid band with its middle cleared out again, which
    // gives nested corners and tees that close properly.
    if (hw == 2)
        fill(p, a.left ? x0 : v.start, a.right ? x1 : v.end, h.start, h.end, ink);
    if (vw == 2)
        fill(p, v.start, v.end, a.up ? y0 : h.start, a.down ? y1 : h.end, ink);
    if (hw == 2) {
        const int from = a.left == 2 ? x0 : (vw == 2 ? v.start + t : v.start);
        const int to = a.right == 2 ? x1 : (vw == 2 ? v.start + 2 * t : v.end);
        fill(p, from, to, h.start + t, h.start + 2 * t, paper);
    }
    if (vw == 2) {
        const int from = a.up == 2 ? y0 : (hw == 2 ? h.start + t : h.start);
        const int to = a.down == 2 ? y1 : (hw == 2 ? h.start + 2 * t : h.end);
        fill(p, v.start + t, v.start + 2 * t, from, to, paper);
    }

    // Single lines. One that meets a double line stops at its near rail when
    // the double line runs straight through, else crosses it to the far rail.
    if (hw == 1) {
        if (a.left && a.right) {
            fill(p, x0, x1, h.start, h.end, ink);
        } else if (vw == 2 && a.up && a.down) {
            if (a.left)
                fill(p, x0, v.start + t, h.start, h.end, ink);
            if (a.right)
                fill(p, v.end - t, x1, h.start, h.end, ink);
        } else {
            if (a.left)
                fill(p, x0, v.end, h.start, h.end, ink);
            if (a.right)
                fill(p, v.start, x1, h.start, h.end, ink);
        }
    }
    if (vw == 1) {
        if (a.up && a.down) {
            fill(p, v.start, v.end, y0, y1, ink);
        } else if (hw == 2 && a.left && a.right) {
            if (a.up)
                fill(p, v.start, v.end, y0, h.start + t, ink);
            if (a.down)
                fill(p, v.start, v.end, h.end - t, y1, ink);
        } else {
            if (a.up)
                fill(p, v.start, v.end, y0, h.end, ink);
            if (a.down)
                fill(p, v.start, v.end, h.start, y1, ink);
        }
    }
}

} // namespace glyphos::gui
