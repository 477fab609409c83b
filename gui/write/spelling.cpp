/*
 * Runs the reply engine's spelling check over a QTextEdit by converting between Qt's UTF-16 text
 * and the engine's CP437 bytes. The shorter checkSpelling() opens a checker, makes the dialog
 * asker and hands both to the longer one, which wraps the editor in an adapter for the engine.
 * Text goes out through editorTextToCp437(), and words come back through cp437ToQString(). Offsets
 * cross over unchanged, so the conversion must keep one byte for each UTF-16 unit.
 */
#include "write/spelling.h"

#include <QTextCursor>
#include <QTextEdit>

#include "platform/cp437.h"
#include "write/spelling_dialog.h"

namespace tarvelo::gui {
namespace {

QString cp437ToQString(std::string_view cp437)
{
    return QString::fromStdString(platform::cp437ToUtf8(cp437));
}

class TextEditSpellEditor final : public replies::SpellEditor {
public:
    explicit TextEditSpellEditor(QTextEdit& editor) : editor_(editor) {}

    std::string text() const override { return editorTextToCp437(editor_.toPlainText()); }
    std::size_t selectionStart() const override { return std::size_t(editor_.textCursor().selectionStart()); }
    std::size_t selectionEnd() const override { return std::size_t(editor_.textCursor().selectionEnd()); }

    void select(std::size_t start, std::size_t end) override
    {
        // The first setPosition() places the anchor, and KeepAnchor then moves only the other end,
        // which makes the selection. The cursor is separate from the editor's own, so nothing
        // shows until setTextCursor().
        QTextCursor cursor(editor_.document());
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        editor_.setTextCursor(cursor);
        editor_.ensureCursorVisible();
    }

    void replaceSelection(std::string_view cp437) override
    {
        QTextCursor cursor = editor_.textCursor();
        cursor.beginEditBlock(); // one step for Undo
        // insertText() removes the selected text first, so this replaces the word; with no
        // selection it would only insert.
        cursor.insertText(cp437ToQString(cp437));
        cursor.endEditBlock();
        editor_.setTextCursor(cursor);
    }

private:
    QTextEdit& editor_;
};

} // namespace

std::string editorTextToCp437(const QString& text)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit == 0x2018 || unit == 0x2019)
            out += '\'';
        else if (ch.isSurrogate())
            out += '?';
        else
            out += char(platform::unicodeToCp437(unit));
    }
    return out;
}

replies::SpellAnswer DialogSpellAsker::ask(std::string_view word, const std::vector<std::string>& suggestions)
{
    QStringList list;
    for (const auto& suggestion : suggestions)
        list.append(cp437ToQString(suggestion));
    SpellingDialog dialog(cp437ToQString(word), list, parent_);
    dialog.exec();
    replies::SpellAnswer answer;
    answer.action = dialog.action();
    // The replacement is read only for Replace; for the other actions it stays empty.
    if (answer.action == replies::SpellAction::Replace)
        answer.replacement = editorTextToCp437(dialog.replacement());
    return answer;
}

void checkSpelling(QTextEdit& editor, const settings::Store& store, platform::Prompter& prompter)
{
    std::string error;
    const auto checker = platform::openSpellChecker(replies::spellSetup(store), error);
    if (!checker) {
        prompter.tell(error, platform::Icon::Exclamation);
        return;
    }
    DialogSpellAsker asker(&editor);
    checkSpelling(editor, store, prompter, *checker, asker);
}

void checkSpelling(QTextEdit& editor, const settings::Store& store, platform::Prompter& prompter,
                   platform::SpellChecker& checker, replies::SpellAsker& asker)
{
    TextEditSpellEditor adapter(editor);
    replies::checkSpelling(adapter, checker, asker, store, prompter);
    // The dialogs take the focus while the check runs, so it is given back for typing to go on.
    editor.setFocus();
}

} // namespace tarvelo::gui
