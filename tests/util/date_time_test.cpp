/*
 * Tests the conversion between calendar fields and serial day numbers, counted from 30 December
 * 1899 with the time of day as the fraction, and the formatting of those numbers by pattern.
 * Encoding and decoding must round-trip. Both refuse anything outside years 1 to 9999, and a
 * refused encoding leaves its output alone.
 */
#include "util/date_time.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace inxbld::util {
namespace {

// Builds a time for the formatting tests; a failed encoding fails the test and returns 0.
DateTime Encode(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  DateTime t = 0;
  EXPECT_TRUE(EncodeDateTime({y, mo, d, h, mi, s, ms}, &t));
  return t;
}

TEST(DateTimeTest, KnownSerialDays) {
  struct Case {
    CalendarTime fields;
    double serial;
  };
  const Case cases[] = {
      {{1899, 12, 30}, 0},
      {{1900, 1, 1}, 2},
      {{1900, 3, 1}, 61},  // no 29 February 1900
      {{2000, 2, 29}, 36585},
      {{2026, 12, 8, 12}, 46364.5},
      {{1, 1, 1}, -693593},
      {{9999, 12, 31}, 2958465},
      {{1899, 12, 29, 12}, -1.5},  // before the epoch the time counts away from zero
  };
  // From day 0 to 1 January 1900 is 2 days, and 1 March 1900 adds 31 + 28 days to give 61. Noon on
  // 29 December 1899 is day -1 plus half a day further from zero, which gives -1.5.
  for (const Case& c : cases) {
    DateTime t = 0;
    ASSERT_TRUE(EncodeDateTime(c.fields, &t)) << c.serial;
    EXPECT_DOUBLE_EQ(t, c.serial);
    CalendarTime back;
    ASSERT_TRUE(DecodeDateTime(c.serial, &back)) << c.serial;
    EXPECT_EQ(back, c.fields) << c.serial;
  }
}

TEST(DateTimeTest, EveryMillisecondOfADaySurvivesTheRoundTrip) {
  // A step of 997 ms visits about 86,700 times spread over the day, each with a different mix of
  // millisecond parts, rather than all 86.4 million.
  for (int ms_of_day = 0; ms_of_day < 86400000; ms_of_day += 997) {
    const CalendarTime f{2026, 12, 8, ms_of_day / 3600000, ms_of_day / 60000 % 60,
                         ms_of_day / 1000 % 60, ms_of_day % 1000};
    DateTime t = 0;
    ASSERT_TRUE(EncodeDateTime(f, &t));
    CalendarTime back;
    ASSERT_TRUE(DecodeDateTime(t, &back));
    ASSERT_EQ(back, f) << ms_of_day;
  }
}

TEST(DateTimeTest, EncodeRefusesFieldsOutOfRange) {
  const CalendarTime bad[] = {
      {0, 1, 1},       {10000, 1, 1},   {2026, 0, 1},        {2026, 13, 1},
      {2026, 2, 29},   {1900, 2, 29},   {2026, 4, 31},       {2026, 1, 0},
      {2026, 1, 1, 24}, {2026, 1, 1, 0, 60}, {2026, 1, 1, 0, 0, 60}, {2026, 1, 1, 0, 0, 0, 1000},
      {2026, 1, 1, -1},
  };
  for (const CalendarTime& f : bad) {
    DateTime t = 123;
    EXPECT_FALSE(EncodeDateTime(f, &t)) << f.year << "-" << f.month << "-" << f.day;
    // The output still holds the value it had before the call.
    EXPECT_EQ(t, 123);
  }
}

TEST(DateTimeTest, DecodeRefusesWhatNoCalendarHolds) {
  CalendarTime f;
  EXPECT_FALSE(DecodeDateTime(std::numeric_limits<double>::quiet_NaN(), &f));
  EXPECT_FALSE(DecodeDateTime(std::numeric_limits<double>::infinity(), &f));
  EXPECT_FALSE(DecodeDateTime(1e18, &f));
  EXPECT_FALSE(DecodeDateTime(2958466.5, &f));  // 1 January 10000
  EXPECT_FALSE(DecodeDateTime(-693594.0, &f));  // 31 December of year 0
}

TEST(DateTimeTest, ATimeThatRoundsToMidnightBelongsToTheNextDay) {
  // The fraction falls 0.2 ms short of a whole day. Rounding to whole milliseconds gives
  // 86,400,000 ms, which carries over to midnight on 9 December.
  const DateTime almost = 46364.0 + (86400000.0 - 0.2) / 86400000.0;
  CalendarTime f;
  ASSERT_TRUE(DecodeDateTime(almost, &f));
  EXPECT_EQ(f, (CalendarTime{2026, 12, 9, 0, 0, 0, 0}));
}

TEST(FormatDateTimeTest, Patterns) {
  const DateTime t = Encode(2026, 12, 8, 21, 15, 7, 123);
  const DateTime early = Encode(2026, 3, 4, 5, 6, 9, 7);
  struct Case {
    const char* pattern;
    DateTime t;
    const char* date_sep;
    const char* time_sep;
    const char* expected;
  };
  const Case cases[] = {
      {"dd/mm/yyyy hh:mm:ss:zzz", t, "/", ":", "08/12/2026 21:15:07:123"},
      {"dd/mm/yyyy hh:mm:ss:zzz", t, ".", ":", "08.12.2026 21:15:07:123"},
      {"dd/mm/yyyy hh:mm:ss:zzz", early, "-", ".", "04-03-2026 05.06.09.007"},
      {"ddmmyyyy_hhmmss", t, "/", ":", "08122026_211507"},
      {"ddmmyyyy-hhmmss", t, "/", ":", "08122026-211507"},
      {"mmddyyyy-hhmmss", early, "/", ":", "03042026-050609"},  // month first, then minutes
      {"hh mm", t, "/", ":", "21 15"},     // "mm" after an hour: minutes, across literals
      {"mm hh", t, "/", ":", "12 21"},     // before the hour: the month
      {"hhnn dd mm", t, "/", ":", "2115 08 12"},
      {"d/m/yy h:n:s:z", early, "/", ":", "4/3/26 5:6:9:7"},
      {"DD/MM/YYYY", t, "/", ":", "08/12/2026"},
      {"'dd' \"at\" hh", t, "/", ":", "dd at 21"},
      {"x", t, "/", ":", "x"},
  };
  // d is the day, y the year, h the hour, n the minute, s the second and z the millisecond; m is
  // the month unless it follows an hour, when it is the minute. Doubled letters pad to two digits
  // and zzz to three. Letters may be upper case, quoted text is copied, and / and : become the
  // given separators.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.pattern, c.t, c.date_sep, c.time_sep), c.expected) << c.pattern;
  }
}

TEST(FormatDateTimeTest, LogTimeAndUndecodableTimes) {
  EXPECT_EQ(FormatLogTime(Encode(2026, 12, 8, 21, 15, 0, 123), ".", ":"),
            "08.12.2026 21:15:00:123");
  // A value that cannot be decoded formats to the empty text.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", std::nan(""), "/", ":"), "");
}

}  // namespace
}  // namespace inxbld::util
