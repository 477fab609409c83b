/*
 * Drives the spell check loop and its word splitting against an in-memory editor, a small fixed
 * dictionary and scripted answers. The asker notes what the editor had selected at each question,
 * while the editor keeps its text and offsets current as words are replaced. The shared fixture
 * expects the closing message on each run and checks that the script was used up, so a missing
 * question fails as surely as a surplus one. The last tests call nextWord and spellSetup directly,
 * without the loop.
 */
#include "replies/spell_check.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "settings/keys.h"
#include "settings/settings.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace tarvelo::replies {
namespace {

using tarvelo::testing::ScriptedPrompter;
using tarvelo::testing::TempDir;

// Holds the text and one selection as byte offsets, the end being exclusive; equal offsets mean a
// bare caret. Both start at 0 unless the test passes others.
class FakeEditor final : public SpellEditor {
public:
    explicit FakeEditor(std::string text, std::size_t start = 0, std::size_t end = 0)
        : text_(std::move(text)), start_(start), end_(end)
    {
    }

    std::string text() const override { return text_; }
    std::size_t selectionStart() const override { return start_; }
    std::size_t selectionEnd() const override { return end_; }
    void select(std::size_t start, std::size_t end) override
    {
        // A reversed range or one past the current text fails the test here, which catches offsets
        // left stale by an earlier replacement.
        EXPECT_LE(start, end);
        EXPECT_LE(end, text_.size());
        start_ = start;
        end_ = end;
        selections.push_back({start, end});
    }
    // As a text cursor does: the caret ends up after the new text.
    void replaceSelection(std::string_view cp437) override
    {
        text_.replace(start_, end_ - start_, cp437);
        start_ = end_ = start_ + cp437.size();
    }

    std::string selected() const { return text_.substr(start_, end_ - start_); }

    // Filled by select() alone, in call order; the constructor's selection and the caret moves
    // made by replaceSelection() are not recorded.
    std::vector<WordSpan> selections;

private:
    std::string text_;
    std::size_t start_;
    std::size_t end_;
};

class FakeChecker final : public platform::SpellChecker {
public:
    explicit FakeChecker(std::set<std::string, std::less<>> known) : known_(std::move(known)) {}

    // The match is exact, case included, so a word has to be in the set in each form that should
    // pass. std::less<> lets the set be searched with a string_view without building a string.
    bool isCorrect(std::string_view word) override { return known_.count(word) != 0; }
    std::vector<std::string> suggestions(std::string_view word) override
    {
        return {std::string(word) + "-1", std::string(word) + "-2"};
    }
    bool addToUserWords(std::string_view word) override
    {
        // Noted before the store can fail, so added lists attempts; the word becomes known only
        // when storing works.
        added.emplace_back(word);
        if (!storeWorks)
            return false;
        known_.emplace(word);
        return true;
    }

    bool storeWorks = true;
    std::vector<std::string> added;

private:
    std::set<std::string, std::less<>> known_;
};

// Answers from a script and notes, for each question, the word asked, the
// suggestions offered and what the editor had selected at that moment.
class ScriptedAsker final : public SpellAsker {
public:
    // Keeps a reference, so the editor must outlive the asker; the tests declare the editor first.
    explicit ScriptedAsker(const FakeEditor& editor) : editor_(editor) {}

    ScriptedAsker& then(SpellAction action, std::string replacement = {})
    {
        script_.push_back({action, std::move(replacement)});
        return *this;
    }

    SpellAnswer ask(std::string_view word, const std::vector<std::string>& suggestions) override
    {
        asked.emplace_back(word);
        selectedWhenAsked.push_back(editor_.selected());
        offered = suggestions;
        if (script_.empty()) {
            ADD_FAILURE() << "unscripted question for " << word;
            // Cancel ends the run after the failure is reported, so a checker that keeps asking
            // cannot loop on an empty script.
            return {SpellAction::Cancel, {}};
        }
        SpellAnswer answer = script_.front();
        script_.pop_front();
        return answer;
    }

    bool scriptUsed() const { return script_.empty(); }

    std::vector<std::string> asked;
    std::vector<std::string> selectedWhenAsked;
    // Overwritten at each question, so it holds the suggestions of the latest one.
    std::vector<std::string> offered;

private:
    const FakeEditor& editor_;
    std::deque<SpellAnswer> script_;
};

const std::set<std::string, std::less<>> kDictionary = {
    "a", "cat", "dog", "have", "I", "is", "mat", "on", "sat", "the", "The", "quick", "here", "end"};

class SpellCheck : public ::testing::Test {
protected:
    TempDir tmp; // before the store that lives in it
    settings::Store store{platform::ProfileFile(tmp / "TARVELO.INI")};
    ScriptedPrompter prompter;
    FakeChecker checker{kDictionary};

    // Queues the closing message, then runs the check. Tests that expect another message first
    // must queue it before calling this. The closing message is expected after a cancelled run and
    // for empty text too.
    void run(FakeEditor& editor, ScriptedAsker& asker)
    {
        prompter.expect(std::string(kSpellCheckComplete), platform::Answer::Ok);
        checkSpelling(editor, checker, asker, store, prompter);
        prompter.verify();
        EXPECT_TRUE(asker.scriptUsed());
    }
};

// One row of the replacement table. Equal selection offsets stand for a check of the whole text,
// and each pair gives both the question expected and the answer scripted for it.
struct ReplaceCase {
    const char* name;
    const char* text;
    std::size_t selectionStart;
    std::size_t selectionEnd;
    std::vector<std::pair<const char*, const char*>> replacements; // asked word, answer
    const char* result;
};

class SpellReplace : public SpellCheck, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(SpellReplace, ReplacesWithinTheRangeAndKeepsCheckingToItsEnd)
{
    const ReplaceCase& c = GetParam();
    FakeEditor editor(c.text, c.selectionStart, c.selectionEnd);
    ScriptedAsker asker(editor);
    std::vector<std::string> expectedAsked;
    for (const auto& [word, replacement] : c.replacements) {
        asker.then(SpellAction::Replace, replacement);
        expectedAsked.push_back(word);
    }
    run(editor, asker);

    EXPECT_EQ(editor.text(), c.result);
    EXPECT_EQ(asker.asked, expectedAsked);
    EXPECT_EQ(asker.selectedWhenAsked, expectedAsked) << "the selection must be the word asked";
    EXPECT_EQ(editor.selectionStart(), c.selectionStart);
    // The end is compared with the original start as well: whatever was selected, the run must
    // leave a bare caret there. A selection of 5..23 ends as 5..5.
    EXPECT_EQ(editor.selectionEnd(), c.selectionStart);
}

// In the second row the selection 5..23 ends with "teh" at 20..23. "The quick" is six longer than
// "Teh", so that word moves to 26..29 and the end must move to 29, or it would be missed; the
// unknown "Xyz" on either side must not be asked. The third row shrinks instead, by four, so its
// end goes from 26 to 22. An empty answer removes just the word and leaves both spaces around it.
INSTANTIATE_TEST_SUITE_P(
    Table, SpellReplace,
    ::testing::Values(
        ReplaceCase{"WholeTextWhenNothingSelected", "I hav a dog", 4, 4, {{"hav", "have"}}, "I have a dog"},
        ReplaceCase{"LongerReplacementStillChecksTheSelectionsLastWord",
                    "Xyz. Teh cat sat on teh mat. Xyz", 5, 23,
                    {{"Teh", "The quick"}, {"teh", "the"}},
                    "Xyz. The quick cat sat on the mat. Xyz"},
        ReplaceCase{"ShorterReplacementKeepsPositions", "Thhhhhe cat sat on teh mat", 0, 26,
                    {{"Thhhhhe", "The"}, {"teh", "the"}}, "The cat sat on the mat"},
        ReplaceCase{"EmptyReplacementRemovesTheWord", "a a dogg cat sat", 0, 16,
                    {{"dogg", ""}}, "a a  cat sat"},
        ReplaceCase{"LastWordOfTheTextAfterGrowth", "catt dogg", 0, 0,
                    {{"catt", "cat cat cat"}, {"dogg", "dog"}}, "cat cat cat dog"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellCheck, SelectionInsideOneParagraphNeverReachesTheOthers)
{
    // The outer lines hold unknown words too, so any step outside the selection would show up as
    // an extra question.
    const std::string first = "Frist paragrph is here.\n";
    const std::string middle = "The catt sat on teh mat.\n";
    const std::string last = "Lastt paragrph is here.\n";
    const std::size_t start = first.size();
    const std::size_t end = start + middle.size() - 1; // without its line end
    FakeEditor editor(first + middle + last, start, end);
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Replace, "kitten").then(SpellAction::Ignore);
    run(editor, asker);

    EXPECT_EQ(asker.asked, (std::vector<std::string>{"catt", "teh"}));
    EXPECT_EQ(editor.text(), first + "The kitten sat on teh mat.\n" + last);
    // "kitten" is two longer than "catt", so the end may move from 48 to 50 and no further.
    const std::size_t grownEnd = end + 2;
    for (const auto& s : editor.selections) {
        EXPECT_GE(s.start, start);
        EXPECT_LE(s.end, grownEnd);
    }
}

TEST_F(SpellCheck, IgnoreLeavesLaterOccurrencesOfThatWordOnly)
{
    FakeEditor editor("foo dogg foo Foo dogg foo");
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Ignore).then(SpellAction::Ignore).then(SpellAction::Ignore);
    run(editor, asker);
    // Six words lead to three questions: repeats of an ignored word are skipped, but "Foo" is
    // asked although "foo" was ignored, since case counts.
    EXPECT_EQ(asker.asked, (std::vector<std::string>{"foo", "dogg", "Foo"}));
}

TEST_F(SpellCheck, CancelStopsAtOnceAndStillPutsTheCaretBack)
{
    // The caret at 3 does not limit the check, so "aa" before it is the word asked.
    FakeEditor editor("aa bb cc", 3, 3);
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Cancel);
    run(editor, asker);
    EXPECT_EQ(asker.asked, std::vector<std::string>{"aa"});
    EXPECT_EQ(editor.text(), "aa bb cc");
    EXPECT_EQ(editor.selectionStart(), 3u);
    EXPECT_EQ(editor.selectionEnd(), 3u);
}

TEST_F(SpellCheck, AddStoresTheWordAndLaterOccurrencesAreKnown)
{
    FakeEditor editor("Tarvelo is a cat. Tarvelo.");
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Add);
    run(editor, asker);
    EXPECT_EQ(checker.added, std::vector<std::string>{"Tarvelo"});
    // The second "Tarvelo" raises no question because the checker has it in its known words by
    // then.
    EXPECT_EQ(asker.asked, std::vector<std::string>{"Tarvelo"});
}

TEST_F(SpellCheck, AddThatCannotBeStoredIsToldAndTheWordIgnoredForTheRun)
{
    checker.storeWorks = false;
    FakeEditor editor("Tarvelo is a cat. Tarvelo.");
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Add);
    // Queued ahead of the closing message that run() adds.
    prompter.expect(std::string(kCantAddUserWord), platform::Answer::Ok);
    run(editor, asker);
    // The checker still does not know the word, so the run itself has to remember it; a second
    // question would find the script empty.
    EXPECT_EQ(asker.asked, std::vector<std::string>{"Tarvelo"});
}

TEST_F(SpellCheck, TheCheckersSuggestionsAreOffered)
{
    FakeEditor editor("a dogg");
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Ignore);
    run(editor, asker);
    EXPECT_EQ(asker.offered, (std::vector<std::string>{"dogg-1", "dogg-2"}));
}

struct CapsCase {
    const char* name;
    int setting;
    std::vector<std::string> asked;
};

class SpellIgnoreAllCaps : public SpellCheck, public ::testing::WithParamInterface<CapsCase> {};

TEST_P(SpellIgnoreAllCaps, SkipsWordsWithoutSmallLettersOnlyWhenSet)
{
    store.set(settings::key::IgnoreAllCaps, GetParam().setting);
    // \x90 is CP437's capital E acute, \x82 its small one.
    FakeEditor editor("ABC is NASA's NASA'S Abc \x90" "COLE \x90" "cole");
    ScriptedAsker asker(editor);
    // One answer for each expected question; a word that should have been skipped would find the
    // script empty.
    for (std::size_t i = 0; i < GetParam().asked.size(); ++i)
        asker.then(SpellAction::Ignore);
    run(editor, asker);
    EXPECT_EQ(asker.asked, GetParam().asked);
}

// With the setting on, a single small letter is enough to have a word checked: "NASA's" is asked
// and "NASA'S" skipped. The accented capital counts as a capital, so only the small-letter "cole"
// form is asked.
INSTANTIATE_TEST_SUITE_P(
    Table, SpellIgnoreAllCaps,
    ::testing::Values(CapsCase{"Off", 0, {"ABC", "NASA's", "NASA'S", "Abc", "\x90" "COLE", "\x90" "cole"}},
                      CapsCase{"On", 1, {"NASA's", "Abc", "\x90" "cole"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpellCheck, VeryLongTextAndVeryLongWord)
{
    std::string text;
    while (text.size() < 300000)
        text += "the cat sat on a mat\n";
    const std::string longWord(150, 'q');
    // The +4 steps over "the " added below. The 21-byte line is repeated 14286 times to 300006
    // bytes, which puts the long word at 300010.
    const std::size_t longWordAt = text.size() + 4;
    text += "the " + longWord + " catt end";
    FakeEditor editor(text);
    ScriptedAsker asker(editor);
    asker.then(SpellAction::Replace, "cat").then(SpellAction::Replace, "dog");
    run(editor, asker);

    EXPECT_EQ(asker.asked, (std::vector<std::string>{longWord, "catt"}));
    ASSERT_FALSE(editor.selections.empty());
    // The first selection is already the long word, so the thousands of known words before it must
    // not be selected.
    EXPECT_EQ(editor.selections[0], (WordSpan{longWordAt, longWordAt + 150}));
    EXPECT_EQ(editor.text().substr(longWordAt), "cat dog end");
}

TEST_F(SpellCheck, EmptyTextIsCompleteAtOnce)
{
    FakeEditor editor("");
    ScriptedAsker asker(editor);
    // No answers are scripted, so any question would fail, yet the closing message is still due.
    run(editor, asker);
    EXPECT_TRUE(asker.asked.empty());
}

struct WordsCase {
    const char* name;
    const char* text;
    std::vector<std::string> words;
};

class SpellWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SpellWords, SplitsAsTheUserReadsThem)
{
    const std::string text = GetParam().text;
    std::vector<std::string> words;
    std::size_t from = 0;
    while (const auto span = nextWord(text, from, text.size())) {
        words.push_back(text.substr(span->start, span->end - span->start));
        // Going on from the exclusive end, with the start of the range moved each time, is how a
        // caller walks a text; nullopt ends the walk.
        from = span->end;
    }
    EXPECT_EQ(words, GetParam().words);
}

// A digit rules out the whole token, so "abc123def" yields neither "abc" nor "def". Apostrophes
// count only between letters: "dogs'" gives "dogs". Bytes above 0x7F are judged as CP437, where
// \x82 is a letter and \xC4 a line-drawing character that splits words.
INSTANTIATE_TEST_SUITE_P(
    Table, SpellWords,
    ::testing::Values(
        WordsCase{"ApostropheInside", "don't rock'n'roll", {"don't", "rock'n'roll"}},
        WordsCase{"QuotesAroundAreNotPartOfTheWord", "'quoted' dogs' 'tis", {"quoted", "dogs", "tis"}},
        WordsCase{"TokensWithDigitsAreNotChecked", "4th x86 abc123def 2nd's 1990 ok", {"ok"}},
        WordsCase{"HyphenAndPunctuationSplit", "well-known,yes.no;(maybe)", {"well", "known", "yes", "no", "maybe"}},
        WordsCase{"Cp437AccentedLetters", "caf\x82 na\x8Bve \xA4o\xE1", {"caf\x82", "na\x8Bve", "\xA4o\xE1"}},
        WordsCase{"LineDrawingIsNotALetter", "ab\xC4\xC4" "cd", {"ab", "cd"}},
        WordsCase{"NoWords", " \n\t-- 42 ''", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpellWordRange, AWordIsCutAtTheRangeEnd)
{
    const std::string text = "hello world";
    // The range end wins over the word's own end, giving "hel". Below, 5..6 covers only the space
    // and finds nothing, and an end of 99 is held to the text's 11 bytes.
    EXPECT_EQ(nextWord(text, 0, 3), (WordSpan{0, 3}));
    EXPECT_EQ(nextWord(text, 5, 11), (WordSpan{6, 11}));
    EXPECT_EQ(nextWord(text, 5, 6), std::nullopt);
    EXPECT_EQ(nextWord(text, 0, 99), (WordSpan{0, 5}));
}

TEST(SpellSetupFromSettings, WordListBesideTheSettingsFileAndTheFolderSetting)
{
    TempDir tmp;
    settings::Store store{platform::ProfileFile(tmp / "cfg" / "TARVELO.INI")};
    // The folder setting is empty until set, and a later spellSetup() call picks up the new value.
    // The user word list's path follows the settings file's folder instead, not this setting.
    EXPECT_TRUE(spellSetup(store).dictionaryFolder.empty());
    store.set(settings::key::SpellDict, "/opt/dicts/");
    const platform::SpellSetup setup = spellSetup(store);
    EXPECT_EQ(setup.dictionaryFolder, "/opt/dicts/");
    EXPECT_EQ(setup.userWordsFile, tmp / "cfg" / "userwords.txt");
}

} // namespace
} // namespace tarvelo::replies
