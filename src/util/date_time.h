// Date-times as the product counts them (platform::DateTime: days since 30 December 1899, the
// fraction being the time of day) converted to and from calendar fields, and formatted with the
// patterns the activity log and the file stamps use.
//
// Conversions follow the proleptic Gregorian calendar for years 1 to 9999. A negative date-time
// means a day before 30 December 1899 with the time of day taken from the absolute value of the
// fraction. Milliseconds are rounded to the nearest; a time that rounds to 24:00 becomes 00:00
// of the next day.
//
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::util {

using platform::DateTime;

struct CalendarTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  bool operator==(const CalendarTime&) const = default;
};

// Returns false (and leaves *out alone) when the fields are out of range.
bool EncodeDateTime(const CalendarTime& fields, DateTime* out);
// Returns false when t lies outside years 1 to 9999 or is not a finite number.
bool DecodeDateTime(DateTime t, CalendarTime* out);

// Formats t with a pattern made of these fields (letters in either case):
//   "yyyy" four-digit year, "yy" two-digit year,
//   "mm" two-digit month, or two-digit minutes when the previous field was an hour,
//   "m" the same without leading zero, "dd"/"d" day, "hh"/"h" hour 0-23,
//   "nn"/"n" minutes, "ss"/"s" seconds, "zzz"/"z" milliseconds,
//   "/" the date separator and ":" the time separator of separators,
//   text in double or single quotes literally; every other character literally.
// A t that cannot be decoded formats as the empty text.
std::string FormatDateTime(std::string_view pattern, DateTime t,
                           std::string_view date_separator = "/",
                           std::string_view time_separator = ":");

// The log's header time "dd/mm/yyyy hh:mm:ss:zzz" with the given separators.
std::string FormatLogTime(DateTime t, std::string_view date_separator,
                          std::string_view time_separator);

}  // namespace inxbld::util
