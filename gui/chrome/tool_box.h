#pragma once
// The floating tool box: a small palette window owned by the frame, with a
// caption strip, a close box and a grid of buttons. It can be moved and
// reshaped to whole buttons, and never takes the activation from the frame.

#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/button_lists.h"

class QRubberBand;

namespace tarvelo::gui {

class CommandRouter;

class CToolBox : public QWidget {
    Q_OBJECT
public:
    CToolBox(CommandRouter& router, QWidget* owner);

    void setButtons(const std::vector<int>& ids, int sizeId, bool atStart);
    void setColumns(int columns);
    int columns() const { return grid_.columns; }
    int rows() const { return grid_.rows(); }
    const std::vector<int>& buttons() const { return ids_; }
    // Enabled states from the router (idle).
    void updateButtons();
    // Button index at a point of the window, -1 for none.
    int buttonAt(QPoint pos) const { return grid_.hitTest(pos.x(), pos.y()); }
    QRect buttonRect(int index) const;

signals:
    void commandHovered(int id);
    void closedByUser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    enum class Drag { None, CloseBox, Move, Resize, Button };
    enum Edge { Left = 1, Right = 2, Top = 4, Bottom = 8 };

    int edgesAt(QPoint pos) const;
    void updateCursor(QPoint pos);
    QRect outlineFor(QPoint globalPos) const;
    void showOutline(const QRect& rect);
    void relayout();
    static QRect closeBoxRect() { return QRect(4, 4, 11, 10); }

    CommandRouter& router_;
    std::vector<int> ids_;
    std::vector<bool> enabled_;
    int sizeId_ = 200;
    app::ToolBoxGrid grid_;

    Drag drag_ = Drag::None;
    int edges_ = 0;
    int pressedButton_ = -1;
    bool closeBoxDown_ = false;
    QPoint dragStart_;
    QRect startRect_;
    QRect outline_;
    int outlineColumns_ = 1;
    QPointer<QRubberBand> band_;
};

} // namespace tarvelo::gui
