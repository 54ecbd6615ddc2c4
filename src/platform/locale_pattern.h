// Regional formats from a POSIX locale's strftime patterns, written as Windows-style patterns
// ("dd/MM/yyyy", "HH:mm:ss", "tt" for the AM/PM designator). Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::platform {

// Converts one strftime pattern: %d→dd, %m→MM, %Y→yyyy, %y→yy, %H→HH, %I→hh, %M→mm, %S→ss,
// %p→tt, %b/%h→MMM, %B→MMMM, %A→dddd, %a→ddd, %e→d, %D→MM/dd/yy, %T→HH:mm:ss, %R→HH:mm,
// %F→yyyy-MM-dd, %r→ampm_pattern converted, %%→%. The E and O modifiers and the glibc flags
// are ignored ("%-d"→d, "%-m"→M, "%-H"→H, "%-I"→h); other conversions are dropped. Literal
// ASCII letters are quoted ('...'), a literal quote doubled. Runs of spaces left by dropped
// conversions collapse to one, and the ends are trimmed.
std::string ConvertStrftimePattern(std::string_view pattern, std::string_view ampm_pattern = "");

// The texts a locale provides (nl_langinfo items).
struct LocaleTexts {
  std::string d_fmt, d_t_fmt, t_fmt, t_fmt_ampm, am_str, pm_str, thousands_sep, radix_char;
};

// The Windows-style formats of a locale:
//  short_date  D_FMT converted;
//  long_date   the whitespace-separated words of D_T_FMT holding date conversions only,
//              converted (D_FMT's conversion when there are none);
//  long_time   T_FMT converted (%r standing for T_FMT_AMPM);
//  short_time  long_time without its seconds and the separator before them;
//  date and time separators: the first character of short_date / long_time that is neither a
//  letter nor a quote ("/" and ":" when there is none);
//  am/pm       AM_STR/PM_STR ("AM"/"PM" when empty);
//  thousands and decimal separators: THOUSEP/RADIXCHAR ("," and "." when empty).
LocaleFormats FormatsFromLocaleTexts(const LocaleTexts& texts);

}  // namespace inxbld::platform
