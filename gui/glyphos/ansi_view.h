#pragma once
// The viewer's drawing area: renders the text from its first byte on every
// paint and scrolls by whole rows and columns.

#include <QAbstractScrollArea>

#include <string>

#include "glyphos/cell_painter.h"
#include "viewer/ansi_file.h"
#include "viewer/ansi_render.h"

namespace glyphos::gui {

class AnsiView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows of room below the text when scrolled to the end.
    static constexpr int kExtraRows = 10;
    static constexpr int kHorizontalRange = 30;

    explicit AnsiView(QWidget* parent = nullptr);

    // Replaces the text; the view goes back to the top row, the column stays.
    void setText(viewer::AnsiText text);
    void clearText();

    QSize cellSize() const { return painter_.cellSize(); }
    int topRow() const;
    int leftColumn() const;
    // Window size that shows the given number of cells.
    QSize sizeForCells(int columns, int rows) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updatePageSteps();

    CellPainter painter_;
    viewer::AnsiRenderer renderer_;
    std::string text_;
};

} // namespace glyphos::gui
