/*
 * Exercises the scripted prompter that answers message boxes in tests. Answers are queued with
 * expect or answerNext, ask takes them in order while tell just shows a box, and shown, texts and
 * wasShown read the record back. The failures the prompter raises by itself are caught with
 * EXPECT_NONFATAL_FAILURE, so those tests pass when it complains with the given text.
 */
#include "support/scripted_prompter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace tarvelo::testing {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::Message;

Message question(std::string text, Buttons buttons = Buttons::YesNo)
{
    return Message{std::move(text), "Tarvelo", buttons, Icon::Question, 1};
}

TEST(ScriptedPrompter, AnswersFromTheScriptAndRecordsEverything)
{
    ScriptedPrompter p;
    p.expect("Delete Packet ?", Answer::No).answerNext(Answer::Cancel);
    // The two queued answers must survive this tell: it is recorded first but uses up neither of
    // them, as the next two questions show.
    p.tell("No Matches Found", Icon::Information);
    EXPECT_EQ(p.ask(question("Delete Packet ?")), Answer::No);
    EXPECT_EQ(p.ask(question("Save Replies ?", Buttons::YesNoCancel)), Answer::Cancel);

    ASSERT_EQ(p.shown().size(), 3u);
    EXPECT_EQ(p.shown()[0].buttons, Buttons::Ok);
    EXPECT_EQ(p.shown()[0].icon, Icon::Information);
    EXPECT_EQ(p.shown()[1].caption, "Tarvelo");
    EXPECT_EQ(p.shown()[1].defaultButton, 1);
    EXPECT_TRUE(p.wasShown("No Matches Found"));
    EXPECT_EQ(p.texts(), (std::vector<std::string>{"No Matches Found", "Delete Packet ?", "Save Replies ?"}));
}

TEST(ScriptedPrompter, ExpectedOkBoxMustAppear)
{
    ScriptedPrompter p;
    p.expect("Unknown Compression Type", Answer::Ok);
    p.tell("Unknown Compression Type");
    p.verify();
}

TEST(ScriptedPrompter, UnscriptedQuestionFailsAndGetsTheSafeAnswer)
{
    // The macro accepts exactly one failure, so the inner EXPECT_EQ has to hold: a wrong fallback
    // answer would count as a second one.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter p;
            EXPECT_EQ(p.ask(question("Delete Packet ?")), Answer::No);
        },
        "unscripted question");
}

TEST(ScriptedPrompter, WrongTextFails)
{
    ScriptedPrompter p;
    p.expect("Save Message ?", Answer::Yes);
    EXPECT_NONFATAL_FAILURE(p.ask(question("Delete Packet ?")), "expected \"Save Message ?\"");
    // p dies outside the macro, so verify must also settle the script; a repeated complaint from
    // the destructor would fail this test.
    EXPECT_NONFATAL_FAILURE(p.verify(), "never asked");
}

TEST(ScriptedPrompter, QuestionNeverAskedFails)
{
    // Nothing calls verify here: the complaint has to come from the destructor, at the brace
    // inside the macro.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter p;
            p.expect("Save Replies ?", Answer::Yes);
        },
        "never asked: \"Save Replies ?\"");
}

TEST(ScriptedPrompter, AnswerThatIsNoButtonFails)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompter p;
            p.answerNext(Answer::Yes);
            EXPECT_EQ(p.ask(question("Continue ?", Buttons::OkCancel)), Answer::Cancel);
        },
        "not a button");
}

} // namespace
} // namespace tarvelo::testing
