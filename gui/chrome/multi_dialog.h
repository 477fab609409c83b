#pragma once
// A dialog with pages under a row of tabs, assembled from templates: the
// main template holds the common controls and a group box marking the page
// area; each page's template is moved into that area and shown in turn.

#include <QList>
#include <QPointer>
#include <QString>

#include "framework/template_dialog.h"

namespace tarvelo::gui {

class CMultiDialog : public TemplateDialog {
    Q_OBJECT
public:
    // Construction flags.
    static constexpr int kKeepGroupBox = 0x1;
    static constexpr int kTitleInGroupBox = 0x2;
    static constexpr int kTabAcrossPages = 0x4;

    // Why a page became current.
    static constexpr int kReasonTabClick = 0x6800;
    static constexpr int kReasonMnemonic = 0x6802;
    static constexpr int kReasonTabKey = 0x6803;

    // The hidden frame whose top edge the tab row stands on.
    static constexpr int kTabBaseLine = 2593;
    static constexpr int kEndMarkerId = 52640;

    CMultiDialog(int templateId, int groupBoxId, int flags, QWidget* parent = nullptr);

    // Only before the dialog is generated; the title defaults to the page
    // template's caption. False, with a message, when the page is refused.
    bool addPage(int templateId, const QString& title = {});

    // Generates the combined template on first use, then runs modally;
    // -1 when the template cannot be generated.
    int run();
    // What run does before showing: generate, hide every page, open.
    bool prepare();

    // False for an index out of range; true when the page is already shown.
    bool selectPage(int index, int reason);

    int pageCount() const { return int(pages_.size()); }
    int currentPage() const { return current_; }
    QString pageTitle(int index) const { return pages_.value(index).title; }
    // Makes the page holding that control current; false when no page does.
    bool showPageOf(int controlId, int reason);
    // A page's tab on the dialog, in pixels (empty without the base line).
    QRect tabRect(int index) const;

signals:
    void pageChanged(int index, int reason);

protected:
    // After prepare has hidden the pages: clients fill controls and select
    // their first page here.
    virtual void onInitDialog() {}
    virtual void onPageChanged(int /*index*/, int /*reason*/) {}

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PageEndMarker;

    struct Page {
        QString title;
        int first = 0;
        int count = 0; // its controls and the end marker
    };
    // Per item of the combined template: a control of the main template,
    // a page control hidden or visible in its own template, or an end marker.
    enum class Item { Main, PageHidden, PageVisible, EndMarker };

    bool generate();
    void connectMnemonics();
    void endMarkerFocused(QWidget* marker, Qt::FocusReason reason);
    bool focusable(int item) const;
    int firstFocusable(int from, int to) const; // [from, to)
    int lastFocusable(int from, int to) const;
    int pageOf(int item) const;
    int pageEnd(int page) const { return pages_[page].first + pages_[page].count - 1; }
    int pagesEnd() const;
    bool focusItem(int item);
    bool focusInPage(int page, bool first, int reason);
    int mnemonicItem(QChar key, int from, int to) const;
    bool mnemonicOfOtherPage(QKeyEvent* event);

    DialogTemplate combined_;
    int groupBoxId_;
    int flags_;
    bool usable_ = false;
    bool generated_ = false;
    QRect area_;
    int insertAt_ = 0;
    int pagesStart_ = -1;
    QList<Page> pages_;
    QList<Item> items_;
    int current_ = -1;
    QPointer<QWidget> lastFocus_;
};

} // namespace tarvelo::gui
