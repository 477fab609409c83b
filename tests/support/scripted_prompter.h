#pragma once
// A Prompter for tests: records every box shown and answers questions from a
// script. An unscripted question or a scripted one never asked is a failure.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompter.h"

namespace tarvelo::testing {

class ScriptedPrompter final : public platform::Prompter {
public:
    using Answer = platform::Answer;

    ScriptedPrompter() = default;
    ~ScriptedPrompter() override;
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    // The next question must have exactly this text. An Ok box may be
    // expected too (its answer is then Ok), so a test can insist it appears.
    ScriptedPrompter& expect(std::string text, Answer answer);
    // The next question, whatever its text, gets this answer.
    ScriptedPrompter& answerNext(Answer answer);

    Answer ask(const platform::Message& message) override;

    // Fails for every scripted entry not used yet and forgets them.
    void verify();

    const std::vector<platform::Message>& shown() const { return shown_; }
    std::vector<std::string> texts() const;
    bool wasShown(std::string_view text) const;
    void clearShown() { shown_.clear(); }

private:
    struct Step {
        std::optional<std::string> text; // nullopt = any question
        Answer answer;
    };
    std::deque<Step> script_;
    std::vector<platform::Message> shown_;
};

} // namespace tarvelo::testing
