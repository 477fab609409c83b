/*
 * Shows an interpreted text screen in a scrolling view and can render the same screen into an
 * image. setText() turns the bytes into screen_, and sets the colours, cell width and scroll
 * ranges from it. Painting then reads only those members and never interprets again. Scroll bar
 * values count cells, not pixels, so they serve directly as the first row and column to draw. Both
 * the view and screenPicture() draw through CellPainter::paintCells().
 */
#include "glyphos/ansi_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstring>

namespace glyphos::gui {
namespace {

// A picture past this is no screen a board ever sent; QImage could not hold
// much more anyway.
constexpr qsizetype kMaxPictureBytes = qsizetype(1) << 30;
// Painted a band at a time: the raster engine's coordinates are safe well below this.
constexpr int kPictureBandRows = 512;

} // namespace

int cellWidthFor(const std::optional<viewer::Sauce>& sauce)
{
    return sauce && sauce->letterSpacing() == viewer::LetterSpacing::NinePixels ? kWideCellWidth
                                                                                 : kNarrowCellWidth;
}

QImage screenPicture(const viewer::Screen& screen, const viewer::Look& look, int cellWidth)
{
    CellPainter painter(cellWidth);
    const QSize cell = painter.cellSize();
    const long long rows = std::max(1LL, screen.rows());
    const qsizetype width = qsizetype(screen.columns()) * cell.width();
    // Dividing the limit avoids overflowing the product. An 80-column screen with 8-pixel cells
    // needs 640 * 4 * 16 = 40960 bytes a row, so 26214 rows pass and 26215 give a null image.
    if (rows > kMaxPictureBytes / (width * 4 * cell.height()))
        return {};
    QImage image(int(width), int(rows * cell.height()), QImage::Format_RGB32);
    // QImage is null when its memory cannot be allocated, even below the limit.
    if (image.isNull())
        return {};
    image.fill(Qt::black);
    QImage band(int(width), kPictureBandRows * cell.height(), QImage::Format_RGB32);
    for (long long first = 0; first < rows; first += kPictureBandRows) {
        const int bandRows = int(std::min<long long>(kPictureBandRows, rows - first));
        // paintCells() skips undrawn cells, so the previous band would show through them without
        // this.
        band.fill(Qt::black);
        {
            // The inner block ends the painter before the band's pixels are read.
            QPainter p(&band);
            painter.paintCells(p, screen, look, first, 0, bandRows, screen.columns());
        }
        const int top = int(first * cell.height());
        // Band and image share width and format, so their scan lines are equally long and can be
        // copied whole.
        for (int y = 0; y < bandRows * cell.height(); ++y)
            std::memcpy(image.scanLine(top + y), band.constScanLine(y), size_t(band.bytesPerLine()));
    }
    return image;
}

AnsiView::AnsiView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Window, Qt::black);
    viewport()->setPalette(palette);
    // Undrawn cells are left alone by the painter; this black background is what shows there.
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    updateRanges();
}

void AnsiView::setText(viewer::AnsiText text)
{
    // The order matters: the column count needs sauce_, the iCE choice needs sauce_ and screen_,
    // and updateRanges() needs the new screen and cell size.
    sauce_ = std::move(text.sauce);
    fileSize_ = text.fileSize;
    screen_ = renderer_.interpret(text.bytes, viewer::screenColumnsFor(sauce_));
    look_.iceColours = fileAsksForIceColours();
    const int cellWidth = cellWidthFor(sauce_);
    // Keeping the painter when the width is unchanged also keeps its cached shade brushes.
    if (cellWidth != painter_.cellSize().width())
        painter_ = CellPainter(cellWidth);
    updateRanges();
    verticalScrollBar()->setValue(0);
    // Needed even after setValue(0): a bar already at 0 does not move and so causes no repaint.
    viewport()->update();
}

void AnsiView::clearText()
{
    setText({});
}

bool AnsiView::fileAsksForIceColours() const
{
    return viewer::fileAsksForIceColours(sauce_, screen_);
}

void AnsiView::setPalette(const viewer::Palette& palette)
{
    look_.palette = palette;
    // Cells get their colours from look_ while painting, so a repaint is enough and the text is
    // not interpreted again.
    viewport()->update();
}

void AnsiView::setIceColours(bool on)
{
    // Holds until the next setText(), which sets it from the file again.
    look_.iceColours = on;
    viewport()->update();
}

QImage AnsiView::picture() const
{
    return screenPicture(screen_, look_, painter_.cellSize().width());
}

int AnsiView::topRow() const
{
    return verticalScrollBar()->value();
}

int AnsiView::leftColumn() const
{
    return horizontalScrollBar()->value();
}

QSize AnsiView::sizeForCells(int columns, int rows) const
{
    // Both bars are always shown, so both are added: 80 x 25 narrow cells need 640 x 400 pixels
    // plus the bars.
    return QSize(columns * cellSize().width() + verticalScrollBar()->sizeHint().width(),
                 rows * cellSize().height() + horizontalScrollBar()->sizeHint().height());
}

void AnsiView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QSize cell = cellSize();
    // Rounds up so a partly visible last row is drawn: 405 pixels give 26 rows. Rows are not
    // clamped to the screen, so at() gets asked for rows past its end.
    const int rows = (viewport()->height() + cell.height() - 1) / cell.height();
    // Columns stop at the screen's right edge: 80 columns scrolled by 30 leave 50. The max()
    // covers a view scrolled past a narrow screen.
    const int columns = std::min((viewport()->width() + cell.width() - 1) / cell.width(),
                                 std::max(0, screen_.columns() - leftColumn()));
    painter_.paintCells(painter, screen_, look_, topRow(), leftColumn(), rows, columns);
}

void AnsiView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

// The vertical range follows the last row drawn; a screen wider than the
// window may scroll to its last column.
void AnsiView::updateRanges()
{
    const QSize cell = cellSize();
    // At least one, so that paging still moves in a view smaller than a cell.
    const int pageRows = std::max(1, viewport()->height() / cell.height());
    const int pageColumns = std::max(1, viewport()->width() / cell.width());
    verticalScrollBar()->setPageStep(pageRows);
    horizontalScrollBar()->setPageStep(pageColumns);
    // Scroll bars hold an int; stopping at half its maximum leaves room to add a page step.
    const long long rows = std::min<long long>(screen_.rows() + kExtraRows, INT_MAX / 2);
    verticalScrollBar()->setRange(0, static_cast<int>(rows));
    // With 80 columns in view, a 160-column screen scrolls to 80, and an 80-column one still to
    // 30.
    horizontalScrollBar()->setRange(0, std::max(kHorizontalRange, screen_.columns() - pageColumns));
}

void AnsiView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Up:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        break;
    }
    // Every key is accepted, even those not handled above, so none passes on to the parent widget.
    event->accept();
}

// The deltas count cells, so they are ignored and the whole viewport is repainted. Scroll bar
// movements, including those from the keys, arrive here.
void AnsiView::scrollContentsBy(int, int)
{
    viewport()->update();
}

} // namespace glyphos::gui
