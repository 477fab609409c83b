/*
 * Draws the text before the first tab as an ordinary item and the rest at tabStop_ pixels from the
 * text's left edge; a line without a tab takes the default painting.
 */
#include "chrome/tab_column_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tarvelo::gui {

void TabColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString line = opt.text;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    opt.text = line.left(tab);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // With the text running from 4 to 203 and a stop at 120, the second part starts at 124 and is
    // 79 pixels wide; a stop of 250 gives a negative width, and nothing more is drawn.
    const QRect after(textRect.left() + tabStop_, textRect.top(), textRect.right() - tabStop_ - textRect.left(),
                      textRect.height());
    if (after.width() <= 0)
        return;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                          : QPalette::Text));
    painter->drawText(after, int(opt.displayAlignment | Qt::AlignVCenter), line.mid(tab + 1));
    painter->restore();
}

} // namespace tarvelo::gui
