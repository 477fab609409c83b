#pragma once
// The viewer's drawing area: the text is interpreted once when it is set,
// and a paint draws only the rows in view from that screen.

#include <QAbstractScrollArea>
#include <QImage>

#include <cstdint>
#include <optional>

#include "glyphos/cell_painter.h"
#include "viewer/ansi_file.h"
#include "viewer/ansi_render.h"
#include "viewer/sauce.h"

namespace glyphos::gui {

class AnsiView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Rows of room below the text when scrolled to the end.
    static constexpr int kExtraRows = 10;
    // Columns the view may scroll right even when the screen fits.
    static constexpr int kHorizontalRange = 30;

    explicit AnsiView(QWidget* parent = nullptr);

    // Replaces the text; the view goes back to the top row, the column stays.
    // iCE colours follow what the file asks for.
    void setText(viewer::AnsiText text);
    void clearText();

    const viewer::Screen& screen() const { return screen_; }
    const std::optional<viewer::Sauce>& sauce() const { return sauce_; }
    std::uint64_t fileSize() const { return fileSize_; }

    void setPalette(const viewer::Palette& palette);
    const viewer::Look& look() const { return look_; }
    bool fileAsksForIceColours() const;
    void setIceColours(bool on);

    // The whole screen in the view's colours and cell size; a null image
    // when it would be too large to hold.
    QImage picture() const;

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
    void updateRanges();

    CellPainter painter_;
    viewer::AnsiRenderer renderer_;
    viewer::Screen screen_;
    viewer::Look look_;
    std::optional<viewer::Sauce> sauce_;
    std::uint64_t fileSize_ = 0;
};

// 9 pixels when the file's SAUCE asks for them, else the 8 of a plain VGA font.
int cellWidthFor(const std::optional<viewer::Sauce>& sauce);

// The whole screen, the first cell at (0, 0), undrawn cells black; at least
// one row. A null image when the screen is too large to hold.
QImage screenPicture(const viewer::Screen& screen, const viewer::Look& look, int cellWidth);

} // namespace glyphos::gui
