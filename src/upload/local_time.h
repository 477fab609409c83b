#pragma once
// Reply dates are seconds since 1970 shown in local time. The conversion is
// handed in so that tests pin the zone and the moment.

#include <cstdint>
#include <ctime>
#include <functional>

namespace tarvelo::upload {

using LocalTime = std::function<std::tm(std::int64_t seconds)>;

// localtime_r under the process's TZ.
std::tm systemLocalTime(std::int64_t seconds);

// The given function, or systemLocalTime when it is empty.
std::tm toLocal(const LocalTime& localTime, std::int64_t seconds);

} // namespace tarvelo::upload
