#pragma once
// List lines of the form "text\tmore" for the chrome's dialogs: the part
// after the tab is drawn at one fixed stop, out of sight when the stop lies
// beyond the list's width. (The Read Window's lists have their own in
// read/tab_stop_list.h, which the chrome cannot link.)

#include <QStyledItemDelegate>

namespace tarvelo::gui {

class TabColumnDelegate : public QStyledItemDelegate {
public:
    TabColumnDelegate(int tabStopPixels, QObject* parent) : QStyledItemDelegate(parent), tabStop_(tabStopPixels) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int tabStop_;
};

} // namespace tarvelo::gui
