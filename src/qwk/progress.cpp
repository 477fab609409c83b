#include "qwk/progress.h"

namespace tarvelo::qwk {

PacedYield::PacedYield(platform::Yield& inner, std::chrono::milliseconds interval)
    : inner_(inner), interval_(interval), last_(std::chrono::steady_clock::now())
{
}

void PacedYield::yield()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < interval_)
        return;
    last_ = now;
    inner_.yield();
}

bool PacedYield::cancelRequested()
{
    return platform::cancelRequested(inner_);
}

void PacedYield::programStarted(std::string_view name)
{
    if (auto* inner = dynamic_cast<platform::CancellableYield*>(&inner_))
        inner->programStarted(name);
}

void PacedYield::programEnded()
{
    if (auto* inner = dynamic_cast<platform::CancellableYield*>(&inner_))
        inner->programEnded();
}

} // namespace tarvelo::qwk
