// Windows-style regional formats from strftime patterns.
#include "platform/locale_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/env.h"

namespace inxbld::platform {
namespace {

// Each strftime conversion maps to a Windows-style token. The composites %D, %T, %R and %F expand
// to several tokens, and %e or the "-" flag give the unpadded d, M or H.
TEST(StrftimeConversion, ConvertsEachConversion) {
  struct Case {
    const char* strftime;
    const char* windows;
  } cases[] = {
      {"%d/%m/%Y", "dd/MM/yyyy"},
      {"%m/%d/%y", "MM/dd/yy"},
      {"%d.%m.%Y", "dd.MM.yyyy"},
      {"%H:%M:%S", "HH:mm:ss"},
      {"%I:%M:%S %p", "hh:mm:ss tt"},
      {"%a %b %e %Y", "ddd MMM d yyyy"},
      {"%A, %B %d, %Y", "dddd, MMMM dd, yyyy"},
      {"%D", "MM/dd/yy"},
      {"%T", "HH:mm:ss"},
      {"%R", "HH:mm"},
      {"%F", "yyyy-MM-dd"},
      {"%-d/%-m/%Y %-H:%M", "d/M/yyyy H:mm"},
      {"%Ey %OH", "yy HH"},    // modifiers ignored
      {"%a %d %b %Y %T %Z", "ddd dd MMM yyyy HH:mm:ss"},  // unknown dropped, space trimmed
      {"%d %q %m", "dd MM"},   // spaces left by a dropped conversion collapse
      {"%Y年%m月%d日", "yyyy年MM月dd日"},  // non-ASCII literals stay
      {"%d de %B", "dd 'de' MMMM"},          // ASCII letters are quoted
      {"%d'%m", "dd''MM"},                   // a literal quote is doubled
      {"100%%", "100%"},
      {"%", ""},
      {"", ""},
  };
  // The cases pin down the edge rules. E and O modifiers are ignored, and unknown conversions
  // vanish without leaving doubled or trailing spaces. ASCII letters in literal text are quoted
  // and a literal quote is doubled. %% gives %, and a lone % gives nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertStrftimePattern(c.strftime), c.windows) << c.strftime;
  }
}

// The second argument is the locale's AM/PM time pattern used in place of %r. An empty pattern, or
// one that is itself %r, falls back to hh:mm:ss tt instead of expanding again.
TEST(StrftimeConversion, AmPmTimeStandsInForPercentR) {
  EXPECT_EQ(ConvertStrftimePattern("%r", "%I:%M:%S %p"), "hh:mm:ss tt");
  EXPECT_EQ(ConvertStrftimePattern("%r", "%p %I:%M:%S"), "tt hh:mm:ss");
  EXPECT_EQ(ConvertStrftimePattern("%r", ""), "hh:mm:ss tt");
  EXPECT_EQ(ConvertStrftimePattern("%r", "%r"), "hh:mm:ss tt");  // no endless expansion
}

// The long date comes from the second text, a date-and-time pattern, with its time conversions
// dropped; an empty one falls back to the short date. The short time is the long time without
// seconds. The separators come from the converted patterns. Empty AM, PM or thousands texts fall
// back to AM, PM and ",".
TEST(LocaleFormats, FromLocaleTexts) {
  struct Case {
    const char* name;
    LocaleTexts texts;
    LocaleFormats expected;
  } cases[] = {
      {"C",
       {"%m/%d/%y", "%a %b %e %H:%M:%S %Y", "%H:%M:%S", "%I:%M:%S %p", "AM", "PM", "", "."},
       {"ddd MMM d yyyy", "MM/dd/yy", "HH:mm:ss", "HH:mm", "AM", "PM", "/", ":", ",", "."}},
      {"US",
       {"%m/%d/%Y", "%a %d %b %Y %r %Z", "%r", "%I:%M:%S %p", "AM", "PM", ",", "."},
       {"ddd dd MMM yyyy", "MM/dd/yyyy", "hh:mm:ss tt", "hh:mm tt", "AM", "PM", "/", ":", ",",
        "."}},
      {"German",
       {"%d.%m.%Y", "%a %d %b %Y %T %Z", "%T", "", "", "", ".", ","},
       {"ddd dd MMM yyyy", "dd.MM.yyyy", "HH:mm:ss", "HH:mm", "AM", "PM", ".", ":", ".", ","}},
      {"Empty",
       {},
       {"MM/dd/yy", "MM/dd/yy", "HH:mm:ss", "HH:mm", "AM", "PM", "/", ":", ",", "."}},
  };
  // Comparing field by field makes a failure name both the field and the case.
  for (const Case& c : cases) {
    const LocaleFormats f = FormatsFromLocaleTexts(c.texts);
    const LocaleFormats& e = c.expected;
    EXPECT_EQ(f.long_date, e.long_date) << c.name;
    EXPECT_EQ(f.short_date, e.short_date) << c.name;
    EXPECT_EQ(f.long_time, e.long_time) << c.name;
    EXPECT_EQ(f.short_time, e.short_time) << c.name;
    EXPECT_EQ(f.am, e.am) << c.name;
    EXPECT_EQ(f.pm, e.pm) << c.name;
    EXPECT_EQ(f.date_separator, e.date_separator) << c.name;
    EXPECT_EQ(f.time_separator, e.time_separator) << c.name;
    EXPECT_EQ(f.thousands_separator, e.thousands_separator) << c.name;
    EXPECT_EQ(f.decimal_separator, e.decimal_separator) << c.name;
  }
}

#ifndef _WIN32
// POSIX only: the locale comes from the environment there; Windows reads the user's settings.
TEST(LocaleFormats, TheCLocaleGivesUsableFormats) {
  // LC_ALL is restored right after the formats are read and before any check, so later tests in
  // the process do not run under the C locale.
  const char* saved = std::getenv("LC_ALL");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("LC_ALL", "C", 1);
  const LocaleFormats f = Env::Default()->GetLocaleFormats();
  if (saved != nullptr) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(f.short_date, "MM/dd/yy");
  EXPECT_EQ(f.long_date, "ddd MMM d yyyy");
  EXPECT_EQ(f.long_time, "HH:mm:ss");
  EXPECT_EQ(f.short_time, "HH:mm");
  EXPECT_EQ(f.am, "AM");
  EXPECT_EQ(f.date_separator, "/");
  EXPECT_EQ(f.time_separator, ":");
  EXPECT_EQ(f.decimal_separator, ".");
  EXPECT_EQ(f.thousands_separator, ",");
}
#else
// The user's settings vary by machine, so only the shape is checked. The patterns must contain
// year, day and minute letters, the short time must have no seconds, and the separators must be
// set.
TEST(LocaleFormats, TheUsersSettingsGiveWindowsStylePatterns) {
  const LocaleFormats f = Env::Default()->GetLocaleFormats();
  EXPECT_NE(f.short_date.find('y'), std::string::npos) << f.short_date;
  EXPECT_NE(f.long_date.find('d'), std::string::npos) << f.long_date;
  EXPECT_NE(f.long_time.find('m'), std::string::npos) << f.long_time;
  EXPECT_NE(f.short_time.find('m'), std::string::npos) << f.short_time;
  EXPECT_EQ(f.short_time.find('s'), std::string::npos) << f.short_time;
  EXPECT_FALSE(f.date_separator.empty());
  EXPECT_FALSE(f.time_separator.empty());
  EXPECT_FALSE(f.decimal_separator.empty());
}
#endif

}  // namespace
}  // namespace inxbld::platform
