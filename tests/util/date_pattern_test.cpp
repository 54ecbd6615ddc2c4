/*
 * Tests how a day and month order is read from a short date format and turned into a file
 * time-stamp pattern. The format is either passed directly or taken from the locale an Env
 * reports.
 */
#include "util/date_pattern.h"

#include <gtest/gtest.h>

#include "platform/env_wrapper.h"

namespace inxbld::util {
namespace {

TEST(DateOrderPatternTest, FirstDayOrMonthLetterDecides) {
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"dd/MM/yyyy", "ddmmyyyy"}, {"M/d/yyyy", "mmddyyyy"}, {"yyyy-MM-dd", "mmddyyyy"},
      {"yyyy.dd.MM", "ddmmyyyy"}, {"yyyy", ""},               {"", ""},
      {"yy/mm/dd", "mmddyyyy"},   {"\xC4.d.M", "ddmmyyyy"},   // non-ASCII letters are skipped
  };
  // The first d or m letter, in either case, decides the order, so "yyyy-MM-dd" gives month first.
  // A format with neither letter gives the empty text.
  for (const Case& c : cases) EXPECT_EQ(DateOrderPattern(c.format), c.expected) << c.format;
}

TEST(FileStampPatternTest, FromTheShortDateFormat) {
  struct Case {
    const char* short_date;
    bool with_time;
    const char* expected;
  };
  const Case cases[] = {
      {"dd/MM/yyyy", true, "ddmmyyyy-hhmmss"},
      {"dd/MM/yyyy", false, "ddmmyyyy"},
      {"M/d/yyyy", true, "mmddyyyy-hhmmss"},
      {"yyyy-MM-dd", true, "mmddyyyy-hhmmss"},
      {"yyyy-dd-MM", false, "ddmmyyyy"},
      {"yyyy", true, "-hhmmss"},     // a year-only format has no order
      {"/dd/MM", true, "ddmmyyyy-hhmmss"},   // a separator first: the default
      {"gg yyyy", false, "ddmmyyyy"},        // another letter first: the default
      {"", true, "ddmmyyyy-hhmmss"},
  };
  // "-hhmmss" is appended when the time is wanted. A format starting with y uses the order found
  // after it, while one starting with anything other than d, m or y falls back to day first.
  for (const Case& c : cases) {
    EXPECT_EQ(FileStampPatternFor(c.short_date, c.with_time), c.expected) << c.short_date;
  }
}

// Answers only the locale; everything else would reach a null target.
class LocaleEnv : public platform::EnvWrapper {
 public:
  explicit LocaleEnv(std::string short_date) : EnvWrapper(nullptr) {
    formats_.short_date = std::move(short_date);
  }
  platform::LocaleFormats GetLocaleFormats() override { return formats_; }

 private:
  platform::LocaleFormats formats_;
};

TEST(FileStampPatternTest, ReadsTheUsersShortDateFormat) {
  LocaleEnv month_first("MM/dd/yyyy");
  // FileStampPattern reads short_date from GetLocaleFormats, so these calls match passing the same
  // format directly.
  EXPECT_EQ(FileStampPattern(month_first, true), "mmddyyyy-hhmmss");
  LocaleEnv day_first("d.M.yyyy");
  EXPECT_EQ(FileStampPattern(day_first, false), "ddmmyyyy");
}

}  // namespace
}  // namespace inxbld::util
