#pragma once
// The reply editor's Spelling command: the engine's check run over a
// QTextEdit, asking through the Spelling dialog.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"
#include "platform/spell_checker.h"
#include "replies/spell_check.h"

class QTextEdit;
class QWidget;

namespace tarvelo::settings {
class Store;
}

namespace tarvelo::gui {

// One CP437 byte per UTF-16 unit, so byte positions are editor positions;
// typographic apostrophes read as plain ones, anything else without a CP437
// form as '?'.
std::string editorTextToCp437(const QString& text);

// Asks with a modal Spelling dialog over the parent.
class DialogSpellAsker final : public replies::SpellAsker {
public:
    explicit DialogSpellAsker(QWidget* parent) : parent_(parent) {}
    replies::SpellAnswer ask(std::string_view word, const std::vector<std::string>& suggestions) override;

private:
    QWidget* parent_;
};

// Opens the user's dictionary (a failure is told and nothing else happens)
// and checks the selection, or the whole text.
void checkSpelling(QTextEdit& editor, const settings::Store& store, platform::Prompter& prompter);

// The same with a given checker and asker.
void checkSpelling(QTextEdit& editor, const settings::Store& store, platform::Prompter& prompter,
                   platform::SpellChecker& checker, replies::SpellAsker& asker);

} // namespace tarvelo::gui
