/*
 * Paints tab-separated list entries as columns at fixed pixel stops. setTabStops converts the
 * stops from dialog units and installs the delegate; paint lets the style draw the row without
 * text, then draws the columns itself, placing them with columnStart. textLeft repeats paint's
 * left-edge arithmetic for code that must line up with the columns. The stops have to rise from
 * left to right, because paint gives up at the first column past the right edge.
 */
#include "chrome/tab_stop_list.h"

#include <QApplication>
#include <QListView>
#include <QPainter>

#include "framework/template_dialog.h"

namespace tarvelo::gui {

namespace {

const QStyle* styleOf(const QWidget* widget)
{
    return widget ? widget->style() : QApplication::style();
}

int columnMargin(const QWidget* widget)
{
    return styleOf(widget)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

TabStopDelegate::TabStopDelegate(QList<int> stops, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops))
{
}

// Columns past the last stop share it: with stops 60 and 120, columns 1, 2 and 3 start at 60, 120
// and 120.
int TabStopDelegate::columnStart(int n) const
{
    if (n <= 0 || stops_.isEmpty())
        return 0;
    return stops_[std::min<qsizetype>(n, stops_.size()) - 1];
}

int TabStopDelegate::textLeft(const QListView& list)
{
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = QRect(0, 0, list.viewport()->width(), list.fontMetrics().height());
    option.features = QStyleOptionViewItem::HasDisplay;
    const QRect text = styleOf(&list)->subElementRect(QStyle::SE_ItemViewItemText, &option, &list);
    return text.left() + columnMargin(&list);
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QStringList columns = opt.text.split(QLatin1Char('\t'));
    // Cleared so that the style paints the background and selection but not the raw line with its
    // tabs.
    opt.text.clear();
    const QStyle* style = styleOf(opt.widget);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const int margin = columnMargin(opt.widget);
    const int left0 = text.left() + margin;
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    for (int i = 0; i < columns.size(); ++i) {
        const int left = left0 + columnStart(i);
        if (left >= text.right())
            break;
        const int right = i + 1 < columns.size() ? std::min(left0 + columnStart(i + 1) - margin, text.right())
                                                 : text.right();
        // Two columns at the same stop would give a negative width; the first of them gets an
        // empty cell instead.
        const QRect cell(left, text.top(), std::max(0, right - left), text.height());
        painter->save();
        painter->setClipRect(cell, Qt::IntersectClip);
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, columns[i]);
        painter->restore();
    }
    painter->restore();
}

TabStopDelegate* setTabStops(const TemplateDialog& dialog, QListView& list, const QList<int>& stops)
{
    QList<int> pixels;
    for (int units : stops)
        pixels.append(dialog.toPixels(QRect(units, 0, 0, 0)).x());
    // A view does not own its delegate, so the list is made its parent.
    auto* delegate = new TabStopDelegate(pixels, &list);
    list.setItemDelegate(delegate);
    return delegate;
}

} // namespace tarvelo::gui
