/*
 * Answers message boxes from a queue in place of a user. expect and answerNext add steps at the
 * back, and ask records each box and then uses up the front step if it fits. Mistakes are reported
 * as test failures, but ask still returns an answer the box offers, so the code under test can run
 * on. verify reports the steps left over, and the destructor calls it too.
 */
#include "support/scripted_prompter.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace tarvelo::testing {
namespace {

using platform::Answer;
using platform::Buttons;

bool offers(Buttons buttons, Answer answer)
{
    switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel: return answer != Answer::Ok;
    }
    // Reached only with a value outside the enum, as the cases above all return.
    return false;
}

// What an unscripted question gets: the answer that changes the least.
Answer safestAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Cancel;
}

} // namespace

ScriptedPrompter::~ScriptedPrompter()
{
    verify();
}

ScriptedPrompter& ScriptedPrompter::expect(std::string text, Answer answer)
{
    script_.push_back({std::move(text), answer});
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerNext(Answer answer)
{
    script_.push_back({std::nullopt, answer});
    return *this;
}

Answer ScriptedPrompter::ask(const platform::Message& message)
{
    shown_.push_back(message);
    const bool question = message.buttons != Buttons::Ok;
    // A step without text fits questions only, so an Ok box passes by and leaves it for the next
    // question. A step with text fits whatever box has exactly that text.
    const bool fitsNext = !script_.empty() &&
        (script_.front().text ? *script_.front().text == message.text : question);

    // The front step stays in the queue on a mismatch and can still fit a later box.
    if (!fitsNext) {
        if (question) {
            ADD_FAILURE() << "unscripted question: \"" << message.text << "\""
                          << (script_.empty() ? std::string()
                                              : "; expected \"" + script_.front().text.value_or("<any>") + "\"");
        }
        return safestAnswer(message.buttons);
    }
    // Copied, because pop_front destroys the element.
    const Step step = script_.front();
    script_.pop_front();
    if (!offers(message.buttons, step.answer)) {
        ADD_FAILURE() << "scripted answer is not a button of \"" << message.text << "\"";
        return safestAnswer(message.buttons);
    }
    return step.answer;
}

void ScriptedPrompter::verify()
{
    for (const Step& step : script_)
        ADD_FAILURE() << "expected question never asked: \"" << step.text.value_or("<any>") << "\"";
    // Keeps the destructor from reporting the same steps again after an explicit call.
    script_.clear();
}

std::vector<std::string> ScriptedPrompter::texts() const
{
    std::vector<std::string> out;
    for (const auto& m : shown_)
        out.push_back(m.text);
    return out;
}

bool ScriptedPrompter::wasShown(std::string_view text) const
{
    return std::any_of(shown_.begin(), shown_.end(),
                       [&](const platform::Message& m) { return m.text == text; });
}

} // namespace tarvelo::testing
