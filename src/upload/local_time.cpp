/*
 * Converts a moment to calendar fields, by a supplied function or localtime_r.
 */
#include "upload/local_time.h"

namespace tarvelo::upload {

std::tm systemLocalTime(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    // A failed conversion yields all zeros, so tm_mday is 0.
    if (!localtime_r(&t, &out))
        out = std::tm{};
    return out;
}

std::tm toLocal(const LocalTime& localTime, std::int64_t seconds)
{
    return localTime ? localTime(seconds) : systemLocalTime(seconds);
}

} // namespace tarvelo::upload
