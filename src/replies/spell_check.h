#pragma once
// The Spelling command's run over the reply text: find each word the checker
// does not know, show it selected, and do what the user answers. The editor
// and the question are interfaces, so the run needs no window.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"
#include "platform/spell_checker.h"

namespace tarvelo::settings {
class Store;
}

namespace tarvelo::replies {

inline constexpr std::string_view kSpellCheckComplete = "Spelling Check Complete";
inline constexpr std::string_view kCantAddUserWord =
    "The word could not be saved in your word list; it is ignored until the end of this check.";

// The text being checked. Positions count CP437 bytes, one per editor
// position, so what text() gives lines up with select().
class SpellEditor {
public:
    virtual ~SpellEditor() = default;
    virtual std::string text() const = 0;
    // Equal when nothing is selected (the caret).
    virtual std::size_t selectionStart() const = 0;
    virtual std::size_t selectionEnd() const = 0;
    virtual void select(std::size_t start, std::size_t end) = 0;
    virtual void replaceSelection(std::string_view cp437) = 0;
};

enum class SpellAction { Replace, Ignore, Add, Cancel };

struct SpellAnswer {
    SpellAction action = SpellAction::Cancel;
    std::string replacement; // CP437, for Replace
};

class SpellAsker {
public:
    virtual ~SpellAsker() = default;
    virtual SpellAnswer ask(std::string_view word, const std::vector<std::string>& suggestions) = 0;
};

struct WordSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const WordSpan&) const = default;
};

// Letters of a word: ASCII and the CP437 accented letters.
bool isWordLetter(unsigned char byte);

// The next word in text[from, to): letters with apostrophes inside ("don't").
// A token holding a digit ("4th", "x86") is passed over.
std::optional<WordSpan> nextWord(std::string_view text, std::size_t from, std::size_t to);

// True when the word has no lower-case letter (it equals its upper-case form).
bool isAllCaps(std::string_view word);

// The selection, or the whole text when there is none; the user is told when
// it is done and the caret is left where the selection began.
void checkSpelling(SpellEditor& editor, platform::SpellChecker& checker, SpellAsker& asker,
                   const settings::Store& store, platform::Prompter& prompter);

// The dictionary folder setting, the user's language and the word list
// beside the settings file.
platform::SpellSetup spellSetup(const settings::Store& store);

} // namespace tarvelo::replies
