/*
 * Draws and runs a small floating window of command buttons that handles its own caption, close
 * box, moving and reshaping. The grid and the number of ids set the window's size, and the router
 * tells which commands are enabled. A left press picks one drag mode and notes where it began;
 * moves act on that mode, and the release ends it and carries out the result. Moving and reshaping
 * show only an outline on the way, so the window itself changes at the release.
 */
#include "chrome/tool_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include "framework/command_pictures.h"
#include "framework/command_target.h"

namespace tarvelo::gui {

namespace {
constexpr int kEdgeGrip = 5;
constexpr int kCaptionHeight = 15;
constexpr int kDragThreshold = 10;
} // namespace

CToolBox::CToolBox(CommandRouter& router, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      router_(router)
{
    setObjectName(QStringLiteral("ToolBox"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves would arrive only while a button is held, and neither the edge
    // cursors nor commandHovered would follow a free pointer.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Tool Box"));
}

void CToolBox::setButtons(const std::vector<int>& ids, int sizeId, bool atStart)
{
    ids_ = ids;
    sizeId_ = sizeId;
    const app::PixelSize b = app::buttonSize(sizeId, atStart);
    grid_.button = b;
    grid_.buttons = int(ids.size());
    // enabled_ must keep the length of ids_, since updateButtons and paintEvent index both with
    // the same counter.
    enabled_.assign(ids.size(), false);
    relayout();
    updateButtons();
}

void CToolBox::setColumns(int columns)
{
    grid_.columns = std::max(columns, 1);
    relayout();
}

void CToolBox::relayout()
{
    const app::PixelSize s = grid_.windowSize();
    setFixedSize(s.width, s.height);
    update();
}

QRect CToolBox::buttonRect(int index) const
{
    const app::PixelSize o = grid_.origin(index);
    return QRect(o.width, o.height, grid_.button.width, grid_.button.height);
}

void CToolBox::updateButtons()
{
    bool changed = false;
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        // Id 0 has no command behind it: the router is not asked and the place stays disabled.
        const bool on = ids_[i] != 0 && router_.query(ids_[i]).enabled();
        changed |= enabled_[i] != on;
        enabled_[i] = on;
    }
    if (changed)
        update();
}

void CToolBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height,
    // hence the smaller copy.
    const QRect all = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), pal.color(QPalette::Window));
    // Caption strip in the active-caption colour between two frames.
    const QRect caption(1, 1, width() - 2, kCaptionHeight);
    p.fillRect(caption, pal.color(QPalette::Highlight));
    p.setPen(pal.color(QPalette::Shadow));
    p.drawRect(all);
    p.drawLine(0, kCaptionHeight + 1, width() - 1, kCaptionHeight + 1);
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(all.adjusted(1, kCaptionHeight + 1, -1, -1));

    // Close box: a small raised square with a bar, sunken while held.
    const QRect box = closeBoxRect();
    p.fillRect(box, pal.color(QPalette::Button));
    p.setPen(closeBoxDown_ ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light));
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(closeBoxDown_ ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    p.fillRect(QRect(box.x() + 3, box.center().y(), box.width() - 6, 2) .translated(closeBoxDown_ ? 1 : 0, closeBoxDown_ ? 1 : 0),
               pal.color(QPalette::ButtonText));

    for (int i = 0; i < int(ids_.size()); ++i) {
        const QRect r = buttonRect(i);
        // The pointer is looked up while painting, so a held button rises when the pointer leaves
        // it and sinks again on its return; mouseMoveEvent only has to ask for the repaint.
        const bool down = drag_ == Drag::Button && pressedButton_ == i
            && r.contains(mapFromGlobal(QCursor::pos()));
        p.fillRect(r, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Shadow));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(down ? pal.color(QPalette::Mid) : pal.color(QPalette::Light));
        p.drawLine(r.x() + 1, r.y() + 1, r.right() - 1, r.y() + 1);
        p.drawLine(r.x() + 1, r.y() + 1, r.x() + 1, r.bottom() - 1);
        p.setPen(down ? pal.color(QPalette::Light) : pal.color(QPalette::Mid));
        p.drawLine(r.x() + 2, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.y() + 2, r.right() - 1, r.bottom() - 1);
        // A place with id 0 keeps its button frame but gets no picture.
        if (ids_[i] == 0)
            continue;
        const QPixmap picture = commandPictureFor(ids_[i], sizeId_);
        if (picture.isNull())
            continue;
        const QSizeF ps = picture.deviceIndependentSize();
        QPointF at(r.x() + (r.width() - ps.width()) / 2, r.y() + (r.height() - ps.height()) / 2);
        if (down)
            at += QPointF(1, 1);
        if (enabled_[i]) {
            p.drawPixmap(at, picture);
        } else {
            p.setOpacity(0.35);
            p.drawPixmap(at, picture);
            p.setOpacity(1.0);
        }
    }
}

int CToolBox::edgesAt(QPoint pos) const
{
    // A corner sets two bits. With a width of 100, x from 0 to 4 is the left grip and from 95 to
    // 99 the right one.
    int edges = 0;
    if (pos.x() < kEdgeGrip)
        edges |= Left;
    else if (pos.x() >= width() - kEdgeGrip)
        edges |= Right;
    if (pos.y() < kEdgeGrip)
        edges |= Top;
    else if (pos.y() >= height() - kEdgeGrip)
        edges |= Bottom;
    // The close box sits in the corner; it wins over the grip there.
    if (closeBoxRect().contains(pos))
        return 0;
    return edges;
}

void CToolBox::updateCursor(QPoint pos)
{
    const int edges = edgesAt(pos);
    // A corner shows the sideways cursor, in step with outlineFor, which takes the columns from
    // the width whenever a left or right edge is held.
    if (edges & (Left | Right))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Top | Bottom))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void CToolBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    dragStart_ = event->globalPosition().toPoint();
    startRect_ = geometry();
    edges_ = edgesAt(pos);
    // Edges are tested before the caption, so the topmost pixels of the strip reshape the window
    // instead of moving it.
    if (edges_) {
        drag_ = Drag::Resize;
    } else if (pos.y() <= kCaptionHeight && pos.x() < 14) {
        drag_ = Drag::CloseBox;
        closeBoxDown_ = true;
    } else if (pos.y() <= kCaptionHeight) {
        drag_ = Drag::Move;
    } else if ((pressedButton_ = buttonAt(pos)) >= 0 && enabled_[pressedButton_]) {
        drag_ = Drag::Button;
    } else {
        // A disabled button ends here although pressedButton_ already holds its index; painting
        // and release use that index in Button mode only.
        drag_ = Drag::None;
    }
    update();
}

QRect CToolBox::outlineFor(QPoint global) const
{
    const QPoint delta = global - dragStart_;
    if (drag_ == Drag::Move)
        return startRect_.translated(delta);
    // The trial shape is a copy: grid_ keeps its columns until the release.
    app::ToolBoxGrid shaped = grid_;
    if (edges_ & (Left | Right)) {
        // Pulling the left edge outward gives a negative delta, so it is subtracted: a width of
        // 100 and a delta of -20 ask for 120. The size is then rebuilt from a column count, which
        // makes the outline jump by whole buttons.
        const int w = startRect_.width() + ((edges_ & Left) ? -delta.x() : delta.x());
        shaped.columns = shaped.columnsForWidth(w);
    } else {
        const int h = startRect_.height() + ((edges_ & Top) ? -delta.y() : delta.y());
        shaped.columns = shaped.columnsForHeight(h);
    }
    const app::PixelSize s = shaped.windowSize();
    QRect r(startRect_.topLeft(), QSize(s.width, s.height));
    // The opposite edge stays where it was.
    if (edges_ & Left)
        r.moveRight(startRect_.right());
    if (edges_ & Top)
        r.moveBottom(startRect_.bottom());
    return r;
}

void CToolBox::showOutline(const QRect& rect)
{
    // Having no parent makes the band a window of its own, so the outline's global coordinates fit
    // it directly. It is made on first use and then reused.
    if (!band_)
        band_ = new QRubberBand(QRubberBand::Rectangle);
    band_->setGeometry(rect);
    band_->show();
}

void CToolBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    switch (drag_) {
    case Drag::None: {
        updateCursor(pos);
        const int index = buttonAt(pos);
        emit commandHovered(index >= 0 ? ids_[index] : 0);
        break;
    }
    case Drag::CloseBox: {
        const bool inside = closeBoxRect().contains(pos);
        if (inside != closeBoxDown_) {
            closeBoxDown_ = inside;
            update();
        }
        break;
    }
    case Drag::Move:
        outline_ = outlineFor(global);
        showOutline(outline_);
        break;
    case Drag::Resize:
        // Up to 10 pixels in all, such as 6 across and 4 down, no outline is made, and a release
        // then leaves the shape alone.
        if ((global - dragStart_).manhattanLength() > kDragThreshold) {
            outline_ = outlineFor(global);
            showOutline(outline_);
        }
        break;
    case Drag::Button:
        update();
        break;
    }
}

void CToolBox::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // drag_ is back to None before any result is carried out, so repaints and handlers that run
    // from here on see no drag.
    const Drag drag = std::exchange(drag_, Drag::None);
    if (band_)
        band_->hide();
    switch (drag) {
    case Drag::CloseBox:
        closeBoxDown_ = false;
        if (closeBoxRect().contains(pos)) {
            hide();
            emit closedByUser();
        }
        break;
    case Drag::Move:
        // Only a move makes outline_ valid, so a plain click on the caption leaves the window in
        // place.
        if (outline_.isValid())
            move(outline_.topLeft());
        break;
    case Drag::Resize:
        if (outline_.isValid()) {
            // The outline's width already reflects the chosen columns, even when the drag went by
            // height, so the width alone is enough. The move afterwards keeps the edge opposite
            // the dragged one in place.
            app::ToolBoxGrid shaped = grid_;
            shaped.columns = 1;
            // The columns that give the outline's width.
            shaped.columns = shaped.columnsForWidth(outline_.width());
            setColumns(shaped.columns);
            move(outline_.topLeft());
        }
        break;
    case Drag::Button: {
        // The index is copied and the member cleared before the command runs, so nothing the
        // command sets off finds a button still pressed.
        const int index = pressedButton_;
        pressedButton_ = -1;
        update();
        if (index >= 0 && buttonRect(index).contains(pos))
            router_.execute(ids_[index]);
        break;
    }
    case Drag::None:
        break;
    }
    outline_ = QRect();
    update();
}

void CToolBox::leaveEvent(QEvent*)
{
    // In a drag the pointer may leave the window freely; the cursor and the hovered command are
    // reset only when no drag is on.
    if (drag_ == Drag::None) {
        unsetCursor();
        emit commandHovered(0);
    }
}

void CToolBox::focusInEvent(QFocusEvent*)
{
    // If the focus arrives in spite of the window flags, the activation is handed back to the
    // owner.
    if (QWidget* owner = parentWidget())
        owner->activateWindow();
}

} // namespace tarvelo::gui
