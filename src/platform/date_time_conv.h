// Conversions from the system's times to DateTime (days since 30 December 1899, local time, the
// fraction being the time of day, as Windows counts them). Pure functions except LocalDateTime,
// which reads the time zone. Thread-safe.
#pragma once

#include <ctime>

#include "platform/env.h"

namespace inxbld::platform {

// Days from 30 December 1899 to the civil date (proleptic Gregorian); negative before it.
long DaysSince1899(int year, int month, int day);

// The DateTime of a broken-down time plus milliseconds (0..999).
DateTime ToDateTime(const std::tm& tm, int milliseconds);

// The local DateTime of a point in time given as seconds and nanoseconds since the epoch.
DateTime LocalDateTime(std::time_t seconds, long nanoseconds);

}  // namespace inxbld::platform
