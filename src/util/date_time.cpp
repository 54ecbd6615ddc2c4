/*
 * Converts between calendar fields and serial date-times counted in days from kEpoch, and formats
 * serials with a letter pattern. EncodeDateTime validates the fields and adds a day count to the
 * fraction of the day. DecodeDateTime reverses this, rounding to whole milliseconds.
 * FormatDateTime decodes once, then walks the pattern and emits separators, quoted text, literal
 * characters and runs of field letters.
 */
#include "util/date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace inxbld::util {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's civil-days method).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts January and February as months of the previous year, so a leap day falls at the end of
  // the shifted year; CivilFromDays adds the year back when m <= 2.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = m;
  *day = d;
}

// Serial 0 is kEpoch's day; kFirstSerial and kLastSerial are the serials of 1 January 1 and 31
// December 9999, the range DecodeDateTime accepts.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
const int64_t kFirstSerial = DaysFromCivil(1, 1, 1) - kEpoch;
const int64_t kLastSerial = DaysFromCivil(9999, 12, 31) - kEpoch;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void AppendNumber(std::string* out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out->append(buf);
}

}  // namespace

bool EncodeDateTime(const CalendarTime& f, DateTime* out) {
  if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > DaysInMonth(f.year, f.month) || f.hour < 0 || f.hour > 23 || f.minute < 0 ||
      f.minute > 59 || f.second < 0 || f.second > 59 || f.millisecond < 0 ||
      f.millisecond > 999) {
    return false;
  }
  const double date = static_cast<double>(DaysFromCivil(f.year, f.month, f.day) - kEpoch);
  const double time =
      static_cast<double>(((f.hour * 60LL + f.minute) * 60 + f.second) * 1000 + f.millisecond) /
      static_cast<double>(kMsPerDay);
  *out = date < 0 ? date - time : date + time;
  return true;
}

bool DecodeDateTime(DateTime t, CalendarTime* out) {
  // This coarse bound keeps trunc and the int64 conversion in range; the exact day check comes
  // after rounding, which can move the day by one.
  if (!std::isfinite(t) || t < static_cast<double>(kFirstSerial) - 1 ||
      t > static_cast<double>(kLastSerial) + 1) {
    return false;
  }
  int64_t day = static_cast<int64_t>(std::trunc(t));
  // Truncation toward zero keeps the day of a negative serial: -1.25 gives day -1 and |−0.25| of a
  // day, 21600000 ms, which is 06:00.
  int64_t ms = std::llround(std::fabs(t - static_cast<double>(day)) * kMsPerDay);
  // A fraction within half a millisecond of a whole day rounds to kMsPerDay and becomes 00:00 of
  // the following day.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
  if (day < kFirstSerial || day > kLastSerial) return false;
  CalendarTime f;
  CivilFromDays(day + kEpoch, &f.year, &f.month, &f.day);
  f.millisecond = static_cast<int>(ms % 1000);
  f.second = static_cast<int>(ms / 1000 % 60);
  f.minute = static_cast<int>(ms / 60000 % 60);
  f.hour = static_cast<int>(ms / 3600000);
  *out = f;
  return true;
}

std::string FormatDateTime(std::string_view pattern, DateTime t, std::string_view date_separator,
                           std::string_view time_separator) {
  CalendarTime f;
  if (!DecodeDateTime(t, &f)) return std::string();
  std::string out;
  bool after_hour = false;  // "m" right after an hour field means minutes
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    const char lc = Lower(c);
    // An unclosed quote takes the rest of the pattern as literal text.
    if (c == '"' || c == '\'') {
      const size_t close = pattern.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? pattern.size() : close;
      out.append(pattern.substr(i + 1, end - i - 1));
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    if (c == '/') {
      out.append(date_separator);
      ++i;
      continue;
    }
    if (c == ':') {
      out.append(time_separator);
      ++i;
      continue;
    }
    if (lc != 'y' && lc != 'm' && lc != 'd' && lc != 'h' && lc != 'n' && lc != 's' &&
        lc != 'z') {
      out.push_back(c);
      ++i;
      continue;
    }
    // The run ignores letter case, so "MMmm" is one run of four.
    size_t run = 1;
    while (i + run < pattern.size() && Lower(pattern[i + run]) == lc) ++run;
    i += run;
    // Any run of two or more pads to two digits and a single letter does not pad: day 5 gives "5"
    // for "d" and "05" for "dd".
    const int width = run >= 2 ? 2 : 1;
    switch (lc) {
      case 'y':
        // Three or more y give the full four-digit year; one or two give its last two digits, so
        // 2024 becomes "24".
        if (run >= 3) AppendNumber(&out, f.year, 4);
        else AppendNumber(&out, f.year % 100, 2);
        break;
      case 'm': AppendNumber(&out, after_hour ? f.minute : f.month, width); break;
      case 'd': AppendNumber(&out, f.day, width); break;
      case 'h': AppendNumber(&out, f.hour, width); break;
      case 'n': AppendNumber(&out, f.minute, width); break;
      case 's': AppendNumber(&out, f.second, width); break;
      case 'z': AppendNumber(&out, f.millisecond, run >= 2 ? 3 : 1); break;
    }
    // Separators and literal characters skip this line, so in "hh:mm" the flag survives the ":"
    // and mm means minutes, while in "hh dd mm" the dd clears it and mm means month.
    after_hour = lc == 'h';
  }
  return out;
}

std::string FormatLogTime(DateTime t, std::string_view date_separator,
                          std::string_view time_separator) {
  // The first "mm" follows "dd" and is the month; the second follows "hh" and is the minutes.
  return FormatDateTime("dd/mm/yyyy hh:mm:ss:zzz", t, date_separator, time_separator);
}

}  // namespace inxbld::util
