#pragma once
// The Spelling dialog: the word the checker does not know, a replacement to
// edit, the checker's suggestions, and what to do with the word.

#include <QString>
#include <QStringList>

#include "framework/template_dialog.h"
#include "replies/spell_check.h"

namespace tarvelo::gui {

namespace spelling {
inline constexpr int DialogId = 170;
inline constexpr int Word = 2601;
inline constexpr int Replacement = 2603;
inline constexpr int Suggestions = 2605;
inline constexpr int Replace = 2606;
inline constexpr int Ignore = 2607;
inline constexpr int Add = 2608;
inline constexpr int Cancel = 2609;
} // namespace spelling

class SpellingDialog : public TemplateDialog {
    Q_OBJECT
public:
    SpellingDialog(const QString& word, const QStringList& suggestions, QWidget* parent = nullptr);

    // Cancel until a button or a double click ends the dialog.
    replies::SpellAction action() const { return action_; }
    QString replacement() const;

    void reject() override;

private:
    void finish(replies::SpellAction action);

    replies::SpellAction action_ = replies::SpellAction::Cancel;
};

} // namespace tarvelo::gui
