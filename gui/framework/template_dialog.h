#pragma once
// A dialog built from a template of the resources: controls by id, dialog
// units scaled by the dialog's font, and data exchange with length limits.

#include <QDialog>
#include <QHash>

#include "framework/resources.h"

namespace tarvelo::gui {

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    TemplateDialog(int templateId, QWidget* parent = nullptr);

    // The control with that id (nullptr when the template has none).
    QWidget* control(int id) const { return controls_.value(id); }
    template <class T>
    T* control(int id) const { return qobject_cast<T*>(control(id)); }

    QString controlText(int id) const;
    void setControlText(int id, const QString& text);
    // Check boxes and radio buttons; false for any other control.
    bool isChecked(int id) const;
    void setChecked(int id, bool on);

    // Reads an edit box's text into value; a text longer than maxChars is
    // refused with the limit message and the focus goes back to the box.
    bool exchangeText(int id, QString& value, int maxChars);

    // Dialog units to pixels for this dialog's font.
    QRect toPixels(const QRect& units) const;

    // The property that carries a control's id, for tests and lookups.
    static constexpr const char* kIdProperty = "controlId";

    // A control class of the program's own (VList) is made by the factory
    // registered for its name, matched without regard to case. A second
    // registration of a name keeps the first; true when the name is registered.
    using ControlFactory = QWidget* (*)(const ControlDef& def, TemplateDialog& dialog);
    static bool registerControlClass(const QString& cls, ControlFactory factory);

protected:
    // Builds nothing: for dialogs that assemble their template first.
    explicit TemplateDialog(QWidget* parent);
    void build(const DialogTemplate& t);
    // The widget of each control item, in template order.
    const QList<QWidget*>& itemWidgets() const { return items_; }

    // OK pressed: validate and exchange, return false to stay open.
    virtual bool onOk() { return true; }
    // Reports which prompter a dialog uses for its own message boxes.
    void showMessage(const QString& text);

private:
    QWidget* makeControl(const ControlDef& def);

    QHash<int, QWidget*> controls_;
    QList<QWidget*> items_;
};

} // namespace tarvelo::gui
