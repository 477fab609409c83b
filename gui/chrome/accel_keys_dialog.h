#pragma once
// The Accelerator Keys dialog (154): one key of the user's own per named
// command, kept in `User Accel Table`. CKeyEdit captures a key press as its
// key text ("<Ctrl>+F5") instead of typing it.

#include <QLineEdit>

#include <vector>

#include "app/user_keys.h"
#include "framework/template_dialog.h"

class QListWidget;

namespace tarvelo::settings { class Store; }

namespace tarvelo::gui {

// The old platform's key code of a Qt key (0 for keys it had no code for).
int virtualKeyCode(int qtKey);
// Ctrl 1, Shift 2, Alt 4 held for this press, the pressed key included.
int modifierFlagsOf(const QKeyEvent& event);

class CKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKeyEdit(QWidget* parent);

signals:
    // The text changed to a newly pressed key.
    void keyCaptured(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class CAccelKeysDlg : public TemplateDialog {
    Q_OBJECT
public:
    explicit CAccelKeysDlg(settings::Store& settings, QWidget* parent = nullptr);

    QListWidget* commandList() const;
    CKeyEdit* keyField() const;
    // The command a line stands for.
    int commandAt(int row) const;
    // The bindings as Save writes them, in list order.
    std::vector<app::UserKey> bindings() const;

    // The buttons, callable directly.
    void assign();
    void removeKey();
    void clearAll();

protected:
    bool onOk() override;

private:
    void fillList(const std::vector<app::UserKey>& table);
    void showSelected();
    void rebuildFromBoxes();
    void setBoxesFrom(const QString& text);
    void clearKeyField();
    void setKeyText(int row, const QString& text);
    int rowHolding(int keyCode, int flags, int exceptRow) const;

    settings::Store& settings_;
};

// Runs the dialog; true when Save wrote the keys.
bool runAccelKeysDialog(settings::Store& settings, QWidget* parent);

} // namespace tarvelo::gui
