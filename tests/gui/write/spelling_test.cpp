// The Spelling command on a real QTextEdit with a fake checker, and the
// Spelling dialog itself.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <deque>
#include <set>

#include "gui/app/qt_scripted_prompter.h"
#include "platform/cp437.h"
#include "settings/keys.h"
#include "settings/settings.h"
#include "write/spelling.h"
#include "write/spelling_dialog.h"

using namespace tarvelo;
using namespace tarvelo::gui;
using replies::SpellAction;
using replies::SpellAnswer;

namespace {

// Drives checkSpelling() on a real QTextEdit with a checker backed by a set of words, then the
// Spelling dialog on its own and through DialogSpellAsker. The checker decides which words are
// asked about; the scripted asker hands out its answers first in, first out, and records each word
// beside what the editor had selected, so a test can prove that both agree. Messages collect in
// prompter_, which init() empties before each test. Where the dialog runs modally, the clicks are
// queued before the blocking call, because nothing after it runs until the dialog closes.
class FakeChecker final : public platform::SpellChecker {
public:
    explicit FakeChecker(std::set<std::string, std::less<>> known) : known_(std::move(known)) {}
    bool isCorrect(std::string_view word) override { return known_.count(word) != 0; }
    std::vector<std::string> suggestions(std::string_view) override { return {}; }
    bool addToUserWords(std::string_view word) override
    {
        // Goes into the set isCorrect() reads, so an added word counts as known from the next
        // lookup on.
        known_.emplace(word);
        return true;
    }

private:
    // std::less<> lets count() look up a string_view without building a std::string. The match is
    // exact, case included: "The" is known, "the" is not.
    std::set<std::string, std::less<>> known_;
};

// Answers from a script; notes the word asked and what the editor showed
// selected at that moment.
class ScriptedAsker final : public replies::SpellAsker {
public:
    explicit ScriptedAsker(QTextEdit& editor) : editor_(editor) {}
    void then(SpellAction action, std::string replacement = {}) { script_.push_back({action, replacement}); }

    SpellAnswer ask(std::string_view word, const std::vector<std::string>&) override
    {
        asked.append(QString::fromStdString(std::string(word)));
        // Read at the moment of asking, because a later replacement changes the selection.
        selected.append(editor_.textCursor().selectedText());
        // An empty deque has no front(), so a question beyond the script gets Cancel. The extra
        // word is already in asked by then and makes the comparison fail.
        if (script_.empty())
            return {SpellAction::Cancel, {}};
        SpellAnswer answer = script_.front();
        script_.pop_front();
        return answer;
    }

    QStringList asked;
    QStringList selected;

private:
    // A reference only: the editor has to outlive the asker.
    QTextEdit& editor_;
    std::deque<SpellAnswer> script_;
};

// Words missing here matter too: "cat" and "big" are unknown but turn up in replacements, so a
// check that went over its own replacement again would ask about them.
const std::set<std::string, std::less<>> kKnown = {"a", "dog", "The", "sat", "on", "mat", "don't", "line"};

QString completeText()
{
    return QString::fromUtf8(replies::kSpellCheckComplete.data(), int(replies::kSpellCheckComplete.size()));
}

// Positions count UTF-16 units, with a paragraph break as one. With start equal to end this only
// places the caret and selects nothing.
void select(QTextEdit& editor, int start, int end)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

// Runs f once the dialog the next exec() shows is open.
template <class F>
void whenDialogOpens(F f)
{
    // A zero timer fires only when an event loop runs, so it waits for the one inside exec(). f is
    // copied into the lambda, but whatever f captured by reference must still exist then.
    QTimer::singleShot(0, [f] {
        auto* dialog = qobject_cast<SpellingDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        f(*dialog);
    });
}

} // namespace

class SpellingTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The INI path is the same each time, inside the folder shared by the whole run.
        store_ = std::make_unique<settings::Store>(
            platform::ProfileFile(QDir(dir_.path()).filePath(QStringLiteral("TARVELO.INI")).toStdString()));
        prompter_.clear();
    }

    void replacesTheWordAsOneUndoStepAndPutsTheCaretBack()
    {
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("a dogg sat on a matt"));
        select(editor, 2, 2);
        FakeChecker checker(kKnown);
        ScriptedAsker asker(editor);
        // Answers are CP437 bytes: 0x82 is é, which the editor must show as U+00E9.
        asker.then(SpellAction::Replace, "cat \x82");
        asker.then(SpellAction::Replace, "mat");
        checkSpelling(editor, *store_, prompter_, checker, asker);

        QCOMPARE(asker.asked, (QStringList{QStringLiteral("dogg"), QStringLiteral("matt")}));
        QCOMPARE(asker.selected, asker.asked);
        QCOMPARE(editor.toPlainText(), QStringLiteral("a cat \u00E9 sat on a mat"));
        QCOMPARE(prompter_.shown(), QStringList{completeText()});
        // The caret was at 2, the start of "dogg", and is back there although the replacement made
        // the text longer.
        QCOMPARE(editor.textCursor().position(), 2);
        QVERIFY(!editor.textCursor().hasSelection());
        // One undo brings back "matt" and leaves the first replacement alone, so each replaced
        // word is an undo step of its own.
        editor.document()->undo();
        QCOMPARE(editor.toPlainText(), QStringLiteral("a cat \u00E9 sat on a matt"));
    }

    void theSelectionLimitsTheCheck()
    {
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("Frist line\nThe dogg sat on a matt\nLastt line"));
        // "Frist line" and its line break take positions 0 to 10, and the second line is 22
        // characters long, so the selection is 11 to 33.
        const int start = 11;
        const int end = start + 22;
        select(editor, start, end);
        FakeChecker checker(kKnown);
        ScriptedAsker asker(editor);
        // Three characters longer than "dogg", so "matt" moves from 29..33 to 32..36. The end of
        // the range has to move along, or "matt" would fall outside it and not be asked.
        asker.then(SpellAction::Replace, "big dog");
        asker.then(SpellAction::Ignore);
        checkSpelling(editor, *store_, prompter_, checker, asker);

        // "Frist" and "Lastt" are unknown as well, but lie outside the selection.
        QCOMPARE(asker.asked, (QStringList{QStringLiteral("dogg"), QStringLiteral("matt")}));
        QCOMPARE(asker.selected, asker.asked);
        QCOMPARE(editor.toPlainText(), QStringLiteral("Frist line\nThe big dog sat on a matt\nLastt line"));
        QCOMPARE(editor.textCursor().position(), start);
        QCOMPARE(prompter_.shown(), QStringList{completeText()});
    }

    void charactersOutsideCp437KeepPositionsInLine()
    {
        QTextEdit editor;
        // a surrogate pair is two positions, the curly apostrophe a plain one
        editor.setPlainText(QStringLiteral("\U0001F600 dogg don\u2019t matt"));
        FakeChecker checker(kKnown);
        ScriptedAsker asker(editor);
        asker.then(SpellAction::Replace, "dog");
        asker.then(SpellAction::Replace, "mat");
        checkSpelling(editor, *store_, prompter_, checker, asker);

        QCOMPARE(asker.asked, (QStringList{QStringLiteral("dogg"), QStringLiteral("matt")}));
        QCOMPARE(asker.selected, asker.asked);
        QCOMPARE(editor.toPlainText(), QStringLiteral("\U0001F600 dog don\u2019t mat"));
    }

    void aFolderWithoutDictionariesIsToldAndNothingElseHappens()
    {
        const QString empty = QDir(dir_.path()).filePath(QStringLiteral("nodicts"));
        QDir().mkpath(empty);
        // The overload without checker and asker finds its dictionaries through this setting, so
        // it must be set before the call.
        store_->set(settings::key::SpellDict, empty.toStdString());
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("a dogg"));
        checkSpelling(editor, *store_, prompter_);

        const std::string expected = std::string(platform::kNoDictionaryText) + empty.toStdString();
        QCOMPARE(prompter_.shown(), QStringList{QString::fromStdString(expected)});
        QCOMPARE(editor.toPlainText(), QStringLiteral("a dogg"));
    }

    void dialogShowsTheWordAndSuggestionsAndReplacesWithTheEdit()
    {
        SpellingDialog dialog(QStringLiteral("speling"), {QStringLiteral("spelling"), QStringLiteral("spieling")});
        QCOMPARE(dialog.controlText(spelling::Word), QStringLiteral("speling"));
        // The edit starts with the first suggestion, not with the misspelled word.
        QCOMPARE(dialog.replacement(), QStringLiteral("spelling"));
        auto* list = dialog.control<QListWidget>(spelling::Suggestions);
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("spieling"));

        dialog.show();
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(dialog.replacement(), QStringLiteral("spieling"));
        dialog.control<QPushButton>(spelling::Replace)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.action(), SpellAction::Replace);
    }

    void dialogWithoutSuggestionsStartsWithTheWord()
    {
        SpellingDialog dialog(QStringLiteral("Tarvelo"), {});
        // With no suggestion to offer, the edit falls back to the word itself.
        QCOMPARE(dialog.replacement(), QStringLiteral("Tarvelo"));
    }

    void doubleClickReplacesWithThatSuggestion()
    {
        SpellingDialog dialog(QStringLiteral("speling"), {QStringLiteral("spelling"), QStringLiteral("spieling")});
        dialog.show();
        auto* list = dialog.control<QListWidget>(spelling::Suggestions);
        const QPoint second = list->visualItemRect(list->item(1)).center();
        // as the mouse does it: a click, then the second press is the double click
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(dialog.action(), SpellAction::Replace);
        QCOMPARE(dialog.replacement(), QStringLiteral("spieling"));
        QVERIFY(!dialog.isVisible());
    }

    void askerAnswersWhatTheButtonSays_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("replace") << spelling::Replace << int(SpellAction::Replace) << QStringLiteral("caf\u00E9s");
        QTest::newRow("ignore") << spelling::Ignore << int(SpellAction::Ignore) << QString();
        QTest::newRow("add") << spelling::Add << int(SpellAction::Add) << QString();
        QTest::newRow("cancel") << spelling::Cancel << int(SpellAction::Cancel) << QString();
        // Button 0 stands for no button: the test presses Escape, which must answer like Cancel.
        QTest::newRow("escape") << 0 << int(SpellAction::Cancel) << QString();
    }

    void askerAnswersWhatTheButtonSays()
    {
        QFETCH(int, button);
        QFETCH(int, action);
        QFETCH(QString, replacement);
        QWidget owner;
        DialogSpellAsker asker(&owner);
        QString shownWord;
        QStringList shownSuggestions;
        // Queued before ask(), which does not return until the dialog closes.
        whenDialogOpens([&](SpellingDialog& dialog) {
            shownWord = dialog.controlText(spelling::Word);
            auto* list = dialog.control<QListWidget>(spelling::Suggestions);
            for (int i = 0; i < list->count(); ++i)
                shownSuggestions.append(list->item(i)->text());
            // Filled in for every row, so the rows expecting an empty replacement prove that only
            // Replace hands the edit's text back.
            dialog.setControlText(spelling::Replacement, QStringLiteral("caf\u00E9s"));
            if (button == 0)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.control<QPushButton>(button)->click();
        });
        // Word and suggestions go in as CP437 and the dialog shows them as Unicode; the
        // replacement comes back as CP437 and is converted for the comparison.
        const SpellAnswer answer = asker.ask("caf\x82", {"caf\x82s", "cafe"});

        QCOMPARE(shownWord, QStringLiteral("caf\u00E9"));
        QCOMPARE(shownSuggestions, (QStringList{QStringLiteral("caf\u00E9s"), QStringLiteral("cafe")}));
        QCOMPARE(int(answer.action), action);
        QCOMPARE(QString::fromStdString(platform::cp437ToUtf8(answer.replacement)), replacement);
    }

    void nothingIsCutOffWithALongWord()
    {
        const QString word = QStringLiteral("antidisestablishmentarianisms"); // 29 letters
        // 30 letters, used as word and as suggestion, so that label, list and edit all get the
        // long text.
        const QString longWord = word + QLatin1Char('m');
        SpellingDialog dialog(longWord, {longWord});
        dialog.show();
        for (auto* label : dialog.findChildren<QLabel*>()) {
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
            QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(label->text()));
        }
        // the style's minimum button width is no cut, so the text itself is measured
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            const QString text = button->text().remove(QLatin1Char('&'));
            // Asks for 12 pixels beyond the text's width, and below for 4 beyond its height.
            QVERIFY2(button->fontMetrics().horizontalAdvance(text) + 12 <= button->width(), qPrintable(text));
            QVERIFY2(button->fontMetrics().height() + 4 <= button->height(), qPrintable(text));
        }
        auto* edit = dialog.control<QLineEdit>(spelling::Replacement);
        QVERIFY(edit->fontMetrics().horizontalAdvance(longWord) < edit->width() - 8);
        // Direct children only, since geometry() is relative to the parent and a deeper widget's
        // could not be compared with the dialog's rect.
        for (auto* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY(dialog.rect().contains(child->geometry()));
    }

private:
    // Declared before store_ and so destroyed after it: the folder is still there when the store
    // goes.
    QTemporaryDir dir_;
    std::unique_ptr<settings::Store> store_;
    tarvelo::testing::QtScriptedPrompter prompter_;
};

QTEST_MAIN(SpellingTest)
#include "spelling_test.moc"
