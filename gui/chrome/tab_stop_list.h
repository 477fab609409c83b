#pragma once
// A list box whose entries are tab-separated columns drawn at fixed stops,
// as the old list boxes drew them. An entry's text keeps its tabs; a
// column is clipped at the next stop, so a column beyond the list's width
// stays out of sight.

#include <QList>
#include <QStyledItemDelegate>

class QListView;

namespace tarvelo::gui {

class TemplateDialog;

class TabStopDelegate final : public QStyledItemDelegate {
public:
    // stops in pixels from the text's left edge.
    TabStopDelegate(QList<int> stops, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Where column n (0: the first, before any tab) starts, from the text's left edge.
    int columnStart(int n) const;
    // The text's left edge inside the list's viewport.
    static int textLeft(const QListView& list);

private:
    QList<int> stops_;
};

// stops in the dialog's units; returns the delegate the list now draws with.
TabStopDelegate* setTabStops(const TemplateDialog& dialog, QListView& list,
                             const QList<int>& stops);

} // namespace tarvelo::gui
