#pragma once
// The Tools dialog (151): which commands the tool bar or the tool box carries,
// in which order, and the button size. Lines are "name\tstring id", with
// "SEPARATOR\t0" for a gap; the string id is the command id - 10000.

#include <QListWidget>
#include <QPoint>

#include <vector>

#include "app/button_lists.h"
#include "framework/template_dialog.h"

class QButtonGroup;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

// A list box that reports a drag (press, move, release) to its dialog.
class CDragListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CDragListBox(QWidget* parent);

signals:
    void dragMoved(QPoint globalPos);
    void dragEnded(CDragListBox* source, QPoint globalStart, QPoint globalEnd);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragging_ = false;
    QPoint start_;
};

class CToolsDlg : public TemplateDialog {
    Q_OBJECT
public:
    CToolsDlg(settings::Store& settings, app::Bar bar, QWidget* parent = nullptr);

    static constexpr const char* kSeparatorLine = "SEPARATOR\t0";

    QListWidget* menuItems() const;
    QListWidget* buttonsList() const;
    int sizeId() const { return sizeId_; }
    bool wroteDefault() const { return wroteDefault_; }
    // The ids the buttons list stands for, 0 for a separator.
    std::vector<int> buttonIds() const;

    // The buttons, callable directly.
    void add();
    void insert();
    void remove();
    void clearAll();
    void restoreDefault();
    void chooseSize(int sizeId);
    // The end of a drag that began in source at globalStart.
    void dropAt(QListWidget* source, QPoint globalStart, QPoint globalEnd);

protected:
    bool onOk() override;

private:
    QString lineFor(int commandId) const;
    void fillMenuItems();
    void fillButtons(const std::vector<int>& ids);
    bool hasRoom() const;
    void followDrag(QPoint globalPos);

    settings::Store& settings_;
    app::Bar bar_;
    int sizeId_ = 200;
    bool wroteDefault_ = false;
    QButtonGroup* sizes_ = nullptr;
};

// Runs the dialog; true when the bar's settings changed: OK saved them, or
// "&Default" wrote its list before Cancel.
bool runToolsDialog(settings::Store& settings, app::Bar bar, QWidget* parent);

} // namespace tarvelo::gui
