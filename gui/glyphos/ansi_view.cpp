#include "glyphos/ansi_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace glyphos::gui {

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
    viewport()->setAutoFillBackground(true);
    // A whole pass runs per position, so move only when the thumb is let go.
    verticalScrollBar()->setTracking(false);
    horizontalScrollBar()->setTracking(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, kHorizontalRange);
    verticalScrollBar()->setRange(0, kExtraRows);
    updatePageSteps();
}

void AnsiView::setText(viewer::AnsiText text)
{
    text_ = std::move(text.bytes);
    // Art that relies on the 80-column wrap has few line ends; let the range
    // reach the last row the text draws on as well.
    const long long rows = std::max(text.lineCount, renderer_.rowsDrawn(text_));
    const long long maximum = std::min<long long>(rows + kExtraRows, INT_MAX / 2);
    horizontalScrollBar()->setRange(0, kHorizontalRange);
    verticalScrollBar()->setRange(0, static_cast<int>(maximum));
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void AnsiView::clearText()
{
    setText({});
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
    return QSize(columns * cellSize().width() + verticalScrollBar()->sizeHint().width(),
                 rows * cellSize().height() + horizontalScrollBar()->sizeHint().height());
}

void AnsiView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QSize cell = cellSize();
    const int rows = (viewport()->height() + cell.height() - 1) / cell.height();
    const int columns = std::min((viewport()->width() + cell.width() - 1) / cell.width(),
                                 std::max(0, viewer::kScreenColumns - leftColumn()));
    viewer::CellGrid grid(topRow(), leftColumn(), rows, columns);
    renderer_.render(text_, grid);
    for (int r = 0; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.columns(); ++c) {
            const viewer::Cell& cellData = grid.at(grid.leftColumn() + c, grid.topRow() + r);
            if (cellData.drawn)
                painter_.paint(painter, c * cell.width(), r * cell.height(), cellData);
        }
    }
}

void AnsiView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updatePageSteps();
}

void AnsiView::updatePageSteps()
{
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / cellSize().height()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / cellSize().width()));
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
    event->accept();
}

void AnsiView::scrollContentsBy(int, int)
{
    viewport()->update();
}

} // namespace glyphos::gui
