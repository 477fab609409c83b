#pragma once
// Progress of the conversion and the index rebuild: the two text lines of the
// progress window, and a yield that is paced by the clock.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/process.h"
#include "platform/prompter.h"

namespace tarvelo::qwk {

class Progress {
public:
    virtual ~Progress() = default;
    // The window (and the wait cursor) comes and goes with these.
    virtual void show() {}
    virtual void hide() {}
    virtual void setUpperText(std::string_view text) = 0;
    virtual void setLowerText(std::string_view text) = 0;
};

// Shows the progress window for a scope.
class ProgressShown {
public:
    explicit ProgressShown(Progress& progress) : progress_(progress) { progress_.show(); }
    ~ProgressShown() { progress_.hide(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    Progress& progress_;
};

class NoProgress final : public Progress {
public:
    void setUpperText(std::string_view) override {}
    void setLowerText(std::string_view) override {}
};

// Passes yield() on at most once per interval: a repaint per message would
// cost more than converting it. Cancelling and a running program's report
// go through to the inner yield. The clock is the coarse one: it is asked
// once per message, and a few milliseconds are precision enough here.
class PacedYield final : public platform::CancellableYield {
public:
    explicit PacedYield(platform::Yield& inner,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(20));
    void yield() override;
    bool cancelRequested() override;
    void programStarted(std::string_view name) override;
    void programEnded() override;

private:
    platform::Yield& inner_;
    std::int64_t intervalNs_;
    std::int64_t lastNs_;
};

} // namespace tarvelo::qwk
