/*
 * Rations repaints by a monotonic clock: a yield that comes before the interval has passed returns
 * at once, while cancel queries and program reports go to the wrapped yield unpaced.
 */
#include "qwk/progress.h"

#include <time.h>

namespace tarvelo::qwk {

namespace {

std::int64_t coarseNowNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

PacedYield::PacedYield(platform::Yield& inner, std::chrono::milliseconds interval)
    : inner_(inner), intervalNs_(std::chrono::nanoseconds(interval).count()), lastNs_(coarseNowNs())
{
}

void PacedYield::yield()
{
    const std::int64_t now = coarseNowNs();
    if (now - lastNs_ < intervalNs_)
        return;
    lastNs_ = now;
    inner_.yield();
}

bool PacedYield::cancelRequested()
{
    return platform::cancelRequested(inner_);
}

void PacedYield::programStarted(std::string_view name)
{
    // Only a cancellable inner yield can take this report; with a plain one it is dropped.
    if (auto* inner = dynamic_cast<platform::CancellableYield*>(&inner_))
        inner->programStarted(name);
}

void PacedYield::programEnded()
{
    if (auto* inner = dynamic_cast<platform::CancellableYield*>(&inner_))
        inner->programEnded();
}

} // namespace tarvelo::qwk
