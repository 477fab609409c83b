#pragma once
// A Prompter for the gui tests: records every box and answers from a queue;
// a box nobody scripted gets OK, or No for a question.

#include <QStringList>

#include <deque>

#include "platform/prompter.h"

namespace tarvelo::testing {

class QtScriptedPrompter final : public platform::Prompter {
public:
    void answerNext(platform::Answer answer) { answers_.push_back(answer); }

    platform::Answer ask(const platform::Message& message) override
    {
        shown_.append(QString::fromStdString(message.text));
        if (!answers_.empty()) {
            const auto answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        return message.buttons == platform::Buttons::Ok ? platform::Answer::Ok
                                                         : platform::Answer::No;
    }

    const QStringList& shown() const { return shown_; }
    bool unusedAnswers() const { return !answers_.empty(); }
    void clear() { shown_.clear(); answers_.clear(); }

private:
    std::deque<platform::Answer> answers_;
    QStringList shown_;
};

} // namespace tarvelo::testing
