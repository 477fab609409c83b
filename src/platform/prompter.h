#pragma once
// The engine asks and tells the person through this; the gui shows message
// boxes, tests answer from a script.

#include <string>

namespace tarvelo::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Exclamation, Question, Stop };
enum class Answer { Ok, Cancel, Yes, No };

struct Message {
    std::string text;      // UTF-8
    std::string caption;   // UTF-8; empty = the program's title
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    int defaultButton = 0; // 0-based index into the buttons
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer ask(const Message& message) = 0;

    // An OK box.
    void tell(std::string text, Icon icon = Icon::None, std::string caption = {})
    {
        ask(Message{std::move(text), std::move(caption), Buttons::Ok, icon, 0});
    }
};

// Lets the gui repaint and handle input during long work.
class Yield {
public:
    virtual ~Yield() = default;
    virtual void yield() = 0;
};

// A Yield that does nothing (tests, command-line tools).
class NoYield final : public Yield {
public:
    void yield() override {}
};

} // namespace tarvelo::platform
