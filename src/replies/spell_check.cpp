#include "replies/spell_check.h"

#include <algorithm>
#include <set>

#include "settings/keys.h"
#include "settings/settings.h"

namespace tarvelo::replies {
namespace {

bool isDigit(unsigned char byte)
{
    return byte >= '0' && byte <= '9';
}

bool isWordByte(unsigned char byte)
{
    return isWordLetter(byte) || isDigit(byte);
}

bool isLowerCase(unsigned char byte)
{
    // CP437's small letters: ü é â ä à å ç ê ë è ï î ì, æ, ô ö ò û ù ÿ,
    // á í ó ú ñ, and ß (whose capital is two letters).
    return (byte >= 'a' && byte <= 'z') || (byte >= 0x81 && byte <= 0x8D) || byte == 0x91 ||
           (byte >= 0x93 && byte <= 0x98) || (byte >= 0xA0 && byte <= 0xA4) || byte == 0xE1;
}

// End of the token that begins at start: word bytes, and an apostrophe only
// between two of them.
std::size_t tokenEnd(std::string_view text, std::size_t start, std::size_t to)
{
    std::size_t i = start;
    while (i < to) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (isWordByte(byte)) {
            ++i;
        } else if (byte == '\'' && i + 1 < to && isWordByte(static_cast<unsigned char>(text[i + 1]))) {
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

// Moves a position by the change of the text's length, never below floor.
std::size_t shifted(std::size_t position, std::size_t oldLength, std::size_t newLength, std::size_t floor)
{
    if (newLength >= oldLength)
        return position + (newLength - oldLength);
    const std::size_t shrink = oldLength - newLength;
    return position >= floor + shrink ? position - shrink : floor;
}

} // namespace

bool isWordLetter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || byte == 0xE1;
}

std::optional<WordSpan> nextWord(std::string_view text, std::size_t from, std::size_t to)
{
    to = std::min(to, text.size());
    std::size_t i = from;
    while (i < to) {
        if (!isWordByte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const std::size_t end = tokenEnd(text, i, to);
        const auto token = text.substr(i, end - i);
        if (std::none_of(token.begin(), token.end(), [](char c) { return isDigit(static_cast<unsigned char>(c)); }))
            return WordSpan{i, end};
        i = end;
    }
    return std::nullopt;
}

bool isAllCaps(std::string_view word)
{
    return std::none_of(word.begin(), word.end(), [](char c) { return isLowerCase(static_cast<unsigned char>(c)); });
}

void checkSpelling(SpellEditor& editor, platform::SpellChecker& checker, SpellAsker& asker,
                   const settings::Store& store, platform::Prompter& prompter)
{
    const bool ignoreAllCaps = store.get(settings::key::IgnoreAllCaps) != 0;
    std::string text = editor.text();
    const std::size_t caret = std::min(editor.selectionStart(), text.size());
    const std::size_t selectionEnd = std::min(editor.selectionEnd(), text.size());
    const std::size_t rangeStart = selectionEnd > caret ? caret : 0;
    std::size_t end = selectionEnd > caret ? selectionEnd : text.size();

    std::set<std::string, std::less<>> ignored;
    std::size_t position = rangeStart;
    while (const auto span = nextWord(text, position, end)) {
        const std::string word = text.substr(span->start, span->end - span->start);
        position = span->end;
        if ((ignoreAllCaps && isAllCaps(word)) || ignored.count(word) || checker.isCorrect(word))
            continue;
        editor.select(span->start, span->end);
        const SpellAnswer answer = asker.ask(word, checker.suggestions(word));
        if (answer.action == SpellAction::Cancel)
            break;
        if (answer.action == SpellAction::Ignore) {
            ignored.insert(word);
        } else if (answer.action == SpellAction::Add) {
            if (!checker.addToUserWords(word)) {
                prompter.tell(std::string(kCantAddUserWord), platform::Icon::Exclamation);
                ignored.insert(word);
            }
        } else {
            editor.replaceSelection(answer.replacement);
            // Measured on the text itself, so an editor that refused the
            // change cannot push the range past the user's selection.
            std::string changed = editor.text();
            position = shifted(position, text.size(), changed.size(), span->start);
            end = shifted(end, text.size(), changed.size(), span->start);
            text = std::move(changed);
        }
    }
    editor.select(caret, caret);
    prompter.tell(std::string(kSpellCheckComplete), platform::Icon::Information);
}

platform::SpellSetup spellSetup(const settings::Store& store)
{
    platform::SpellSetup setup;
    setup.dictionaryFolder = store.get(settings::key::SpellDict);
    setup.languages = platform::userLanguages();
    setup.userWordsFile = store.file().path().parent_path() / platform::kUserWordsFileName;
    return setup;
}

} // namespace tarvelo::replies
