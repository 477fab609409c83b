#pragma once
// Message boxes and yielding for the engine's Prompter and Yield.

#include <QPointer>
#include <QWidget>

#include "platform/prompter.h"

namespace tarvelo::gui {

class QtPrompter final : public platform::Prompter {
public:
    explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    platform::Answer ask(const platform::Message& message) override;

private:
    QPointer<QWidget> owner_;
};

// Keeps windows painting while the engine waits for an archiver or converts.
class QtYield final : public platform::Yield {
public:
    void yield() override;
};

} // namespace tarvelo::gui
