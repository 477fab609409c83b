/*
 * Shows one unknown word with its suggestions and turns the way the dialog closes into a
 * SpellAction. The constructor fills the controls and wires the buttons and the list to finish(),
 * which records the action before closing. The caller reads action() and replacement() once exec()
 * has returned.
 */
#include "write/spelling_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace tarvelo::gui {

SpellingDialog::SpellingDialog(const QString& word, const QStringList& suggestions, QWidget* parent)
    : TemplateDialog(spelling::DialogId, parent)
{
    setControlText(spelling::Word, word);
    setControlText(spelling::Replacement, suggestions.isEmpty() ? word : suggestions.front());
    if (auto* list = control<QListWidget>(spelling::Suggestions)) {
        list->addItems(suggestions);
        // Current from the start, so giving the list the focus does not
        // overwrite what the user typed.
        list->setCurrentRow(0);
        // Connected after the first row is made current, so that change does not run this slot.
        // The text is empty when the list has no current item, and the field then keeps what it
        // holds.
        connect(list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
            if (!text.isEmpty())
                setControlText(spelling::Replacement, text);
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            setControlText(spelling::Replacement, item->text());
            finish(replies::SpellAction::Replace);
        });
    }
    const std::pair<int, replies::SpellAction> buttons[] = {
        {spelling::Replace, replies::SpellAction::Replace},
        {spelling::Ignore, replies::SpellAction::Ignore},
        {spelling::Add, replies::SpellAction::Add},
        {spelling::Cancel, replies::SpellAction::Cancel},
    };
    for (const auto& [id, action] : buttons)
        if (auto* button = control<QPushButton>(id))
            connect(button, &QPushButton::clicked, this, [this, action = action] { finish(action); });
    if (auto* edit = control<QLineEdit>(spelling::Replacement)) {
        // The preset text starts out selected, so typing replaces it at once.
        edit->setFocus();
        edit->selectAll();
    }
}

QString SpellingDialog::replacement() const
{
    return controlText(spelling::Replacement);
}

void SpellingDialog::reject()
{
    // Escape and the window's close box also end here, without passing through finish().
    action_ = replies::SpellAction::Cancel;
    QDialog::reject();
}

void SpellingDialog::finish(replies::SpellAction action)
{
    // reject() sets the action itself and ends the dialog as rejected; the other three actions end
    // it as accepted.
    if (action == replies::SpellAction::Cancel) {
        reject();
        return;
    }
    action_ = action;
    accept();
}

} // namespace tarvelo::gui
