/*
 * Paints the header lines of the document's current message, as a view registered with that
 * document. Each update rebuilds the cached items and asks for a repaint, and painting works from
 * that cache. A font change also resizes the splitter row, because the pane height follows the
 * line height.
 */
#include "read/header_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSplitter>

#include "bluewave/tarvelo_doc.h"
#include "read/display_text.h"

namespace tarvelo::gui {

namespace {
constexpr int kInitialWidth = 130;
}

CTarveloView::CTarveloView(bluewave::CTarveloDoc& doc, QWidget* parent)
    : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("HeaderView"));
    setFocusPolicy(Qt::ClickFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFont(readFontOf(doc_));
    resize(kInitialWidth, paneHeight());
    // Registered until the destructor removes it, so the document must outlive this view.
    doc_.addView(*this);
    refresh();
}

CTarveloView::~CTarveloView()
{
    doc_.removeView(*this);
}

int CTarveloView::lineHeight() const
{
    return QFontMetrics(font(), const_cast<CTarveloView*>(this)).lineSpacing();
}

int CTarveloView::paneHeight() const
{
    // Multiplied before dividing, so the half line counts: a line height of 15 gives 135 / 2 = 67.
    return lineHeight() * 9 / 2;
}

void CTarveloView::fitPane()
{
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    setMinimumHeight(lineHeight());
    if (!splitter || splitter->count() < 2)
        return;
    const int height = paneHeight();
    // The arithmetic takes this view to be the splitter's first pane. The first two panes trade
    // height and keep their sum: with 400 in all and a height of 67, the second gets 333. A sum of
    // 0 leaves nothing to divide, so the second gets 1.
    QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total <= 0) {
        sizes = {height, 1};
    } else {
        sizes[0] = height;
        sizes[1] = qMax(0, total - height);
    }
    splitter->setSizes(sizes);
}

void CTarveloView::refresh()
{
    items_ = reading::headerItems(reading::headerFacts(doc_));
    update();
}

void CTarveloView::onUpdate(platform::Document&, int hint)
{
    if (hint == bluewave::kHintFontChanged) {
        setFont(readFontOf(doc_));
        fitPane();
    }
    refresh();
}

void CTarveloView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    drawHeaderLines(painter, font(), this, items_, 1);
}

void CTarveloView::focusInEvent(QFocusEvent* event)
{
    if (focusTarget_)
        focusTarget_->setFocus(Qt::OtherFocusReason);
    else
        QWidget::focusInEvent(event);
}

} // namespace tarvelo::gui
