/*
 * Converts civil dates and local broken-down times into DateTime, a count of days since 30
 * December 1899 whose fraction is the time of day.
 */
#include "platform/date_time_conv.h"

namespace inxbld::platform {

long DaysSince1899(int year, int month, int day) {
  // Days from civil (H. Hinnant's algorithm), shifted from 1970-01-01 to 1899-12-30.
  const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
  // Floors the era for negative years, so yoe always stays within 0..399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (month + 9) % 12;
  const long doy = (153 * mp + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days_since_1970 = era * 146097 + doe - 719468;
  // Shifts the epoch count by 25569 days; e.g. year 1970, month 1, day 1 gives doe 135080, era 4,
  // hence 0 and then 25569.
  return days_since_1970 + 25569;
}

DateTime ToDateTime(const std::tm& tm, int milliseconds) {
  // std::tm counts years from 1900 and months from 0; noon gives a fraction of 0.5.
  const double day = static_cast<double>(DaysSince1899(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
  const double ms_of_day =
      ((tm.tm_hour * 60.0 + tm.tm_min) * 60.0 + tm.tm_sec) * 1000.0 + milliseconds;
  return day + ms_of_day / 86400000.0;
}

DateTime LocalDateTime(std::time_t seconds, long nanoseconds) {
  std::tm tm = {};
#ifdef _WIN32
  localtime_s(&tm, &seconds);
#else
  localtime_r(&seconds, &tm);
#endif
  // Nanoseconds are truncated to milliseconds, e.g. 999999999 gives 999.
  return ToDateTime(tm, static_cast<int>(nanoseconds / 1000000));
}

}  // namespace inxbld::platform
