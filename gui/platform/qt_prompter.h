#pragma once
// Message boxes and yielding for the engine's Prompter and Yield.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/process.h"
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

// Where a running program shows itself (the main frame's status line), with
// a way for the user to stop it.
class RunningProgramView {
public:
    virtual ~RunningProgramView() = default;
    virtual void showRunningProgram(const QString& name, std::function<void()> cancel) = 0;
    virtual void hideRunningProgram() = 0;
};

// Keeps windows painting while the engine waits for an archiver or converts.
// While a program runs the pointer is busy, the view names the program, and
// Cancel there or Escape anywhere stops it.
class QtYield final : public platform::CancellableYield {
public:
    QtYield();
    ~QtYield() override;
    void yield() override;
    bool cancelRequested() override;
    void programStarted(std::string_view name) override;
    void programEnded() override;

    // The view must be a QObject; it is forgotten when it is destroyed.
    template <class View>
    void setRunningView(View* view)
    {
        view_ = view;
        viewObject_ = view;
    }
    void requestCancel() { cancel_ = true; }
    bool programRunning() const { return running_; }

private:
    class EscapeFilter;
    RunningProgramView* view() const { return viewObject_ ? view_ : nullptr; }

    RunningProgramView* view_ = nullptr;
    QPointer<QObject> viewObject_;
    std::unique_ptr<EscapeFilter> escape_;
    bool running_ = false;
    bool cancel_ = false;
};

} // namespace tarvelo::gui
