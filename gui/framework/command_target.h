#pragma once
// Command routing: a command goes to the first target of the chain that
// handles it (active view, its document, the child frame, the main frame,
// the application); the same chain answers whether it is enabled, checked
// and what it says.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tarvelo::gui {

class CmdUI {
public:
    explicit CmdUI(int id) : id_(id) {}
    int id() const { return id_; }

    void enable(bool on = true) { enabled_ = on; }
    void setCheck(bool on = true) { checked_ = on; }
    void setText(QString text) { text_ = std::move(text); }

    bool enabled() const { return enabled_; }
    bool checked() const { return checked_; }
    const std::optional<QString>& text() const { return text_; }

private:
    int id_;
    bool enabled_ = true;
    bool checked_ = false;
    std::optional<QString> text_;
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target handles the command; it may then disable, check
    // or rename it (a handled command starts enabled).
    virtual bool updateCommand(CmdUI& ui) { return false; }
    // True when the command was carried out here.
    virtual bool onCommand(int id) { return false; }
};

class CommandRouter {
public:
    virtual ~CommandRouter() = default;
    virtual std::vector<CommandTarget*> commandChain() const = 0;

    // A command that no target handles is disabled.
    CmdUI query(int id) const;
    // Runs an enabled command; false when it is disabled or unhandled.
    bool execute(int id);

    // Takes the next commands before the chain does (context help mode);
    // returns true for a command it took.
    void setInterceptor(std::function<bool(int)> interceptor) { interceptor_ = std::move(interceptor); }

private:
    std::function<bool(int)> interceptor_;
};

} // namespace tarvelo::gui
