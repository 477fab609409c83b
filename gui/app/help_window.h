#pragma once
// The help window: the program's manual (resources/help) in a browser with
// Contents, Back and Forward.

#include <QWidget>

class QTextBrowser;

namespace tarvelo::gui {

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // page is a file of the manual, e.g. "index.html" or "commands.html#c57601".
    void showPage(const QString& page);
    QString currentPage() const;
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

} // namespace tarvelo::gui
