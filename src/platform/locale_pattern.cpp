/*
 * Translates the locale's POSIX strftime patterns into Windows-style date and time patterns and
 * assembles LocaleFormats from them. ConvertStrftimePattern walks a pattern: plain characters go
 * through AppendLiteral, which quotes letters, and each % conversion becomes Windows pattern
 * letters through ConversionPattern; unknown conversions are dropped. FormatsFromLocaleTexts
 * derives the short and long dates, times and separators, using defaults where locale text is
 * empty.
 */
#include "platform/locale_pattern.h"

#include <cctype>
#include <vector>

namespace inxbld::platform {

namespace {

// ASCII only, so bytes of multibyte locale text are never quoted.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The Windows pattern of one conversion, "" when it has none. unpadded: the "-" flag was given.
std::string ConversionPattern(char c, bool unpadded, std::string_view ampm_pattern) {
  switch (c) {
    case 'd': return unpadded ? "d" : "dd";
    case 'e': return "d";
    case 'm': return unpadded ? "M" : "MM";
    case 'Y': return "yyyy";
    case 'y': return "yy";
    case 'H': return unpadded ? "H" : "HH";
    // strftime's space-padded hour has no Windows form, so it maps to the unpadded one.
    case 'k': return "H";
    case 'I': return unpadded ? "h" : "hh";
    case 'l': return "h";
    case 'M': return unpadded ? "m" : "mm";
    case 'S': return unpadded ? "s" : "ss";
    case 'p': case 'P': return "tt";
    case 'b': case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'A': return "dddd";
    case 'a': return "ddd";
    case 'D': return "MM/dd/yy";
    case 'T': return "HH:mm:ss";
    case 'R': return "HH:mm";
    case 'F': return "yyyy-MM-dd";
    case 'r': {
      // Guard against a locale whose AM/PM pattern names %r itself.
      if (ampm_pattern.find("%r") != std::string_view::npos) return "hh:mm:ss tt";
      // Expands the locale's 12-hour pattern, or "%I:%M:%S %p" when it has none. The check above
      // keeps the recursion from looping on a self-referring %r.
      return ConvertStrftimePattern(ampm_pattern.empty() ? "%I:%M:%S %p" : ampm_pattern);
    }
    default: return "";
  }
}

// Appends literal text, quoting ASCII letters so they are not read as pattern letters.
void AppendLiteral(std::string* out, char c, bool* quoting) {
  // One opening quote per run of letters: "de" becomes 'de'.
  if (IsAsciiLetter(c)) {
    if (!*quoting) out->push_back('\'');
    *quoting = true;
    out->push_back(c);
    return;
  }
  if (*quoting) {
    out->push_back('\'');
    *quoting = false;
  }
  // A literal apostrophe is written doubled, outside quotes.
  if (c == '\'') out->append("''");
  else out->push_back(c);
}

std::string CollapseSpaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Drops leading spaces and runs of spaces; trailing ones go below: "  a  b " becomes "a b".
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool IsDateConversion(char c) { return std::string_view("dmYyebBhAaDFCGgjUuVWw").find(c) != std::string_view::npos; }
bool IsTimeConversion(char c) { return std::string_view("HIklMSpPTRrXZzs").find(c) != std::string_view::npos; }

// The conversion letters of a pattern, modifiers and flags skipped.
std::vector<char> Conversions(std::string_view word) {
  std::vector<char> found;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') continue;
    ++i;
    while (i < word.size() && std::string_view("-_0^#EO").find(word[i]) != std::string_view::npos) ++i;
    if (i < word.size()) found.push_back(word[i]);
  }
  return found;
}

// "dd/MM/yy" gives "/"; a pattern of letters and quotes only, such as "yyyy", gives the fallback.
std::string FirstSeparator(const std::string& pattern, const char* fallback) {
  for (char c : pattern) {
    if (!IsAsciiLetter(c) && c != '\'') return std::string(1, c);
  }
  return fallback;
}

// "HH:mm:ss" becomes "HH:mm" and "hh:mm:ss tt" becomes "hh:mm tt": the seconds go with the
// separator before them. A single "s" is first widened to "ss" so the same path removes it.
std::string WithoutSeconds(const std::string& time) {
  const size_t s = time.find("ss");
  if (s == std::string::npos) {
    const size_t one = time.find('s');
    if (one == std::string::npos) return time;
    return WithoutSeconds(time.substr(0, one) + "ss" + time.substr(one + 1));
  }
  size_t begin = s;
  while (begin > 0 && !IsAsciiLetter(time[begin - 1]) && time[begin - 1] != ' ') --begin;
  return CollapseSpaces(time.substr(0, begin) + time.substr(s + 2));
}

}  // namespace

std::string ConvertStrftimePattern(std::string_view pattern, std::string_view ampm_pattern) {
  std::string out;
  bool quoting = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      AppendLiteral(&out, c, &quoting);
      continue;
    }
    bool unpadded = false;
    ++i;
    while (i < pattern.size() && std::string_view("-_0^#EO").find(pattern[i]) != std::string_view::npos) {
      if (pattern[i] == '-') unpadded = true;
      ++i;
    }
    // A trailing lone % or flag-only conversion is dropped.
    if (i >= pattern.size()) break;
    if (pattern[i] == '%') {
      AppendLiteral(&out, '%', &quoting);
      continue;
    }
    if (pattern[i] == 'n' || pattern[i] == 't') {
      AppendLiteral(&out, ' ', &quoting);
      continue;
    }
    const std::string converted = ConversionPattern(pattern[i], unpadded, ampm_pattern);
    // Unknown conversions such as %Z vanish with no text left in their place.
    if (converted.empty()) continue;
    // The literal run must close before pattern letters, or they would be read as quoted text.
    if (quoting) {
      out.push_back('\'');
      quoting = false;
    }
    out += converted;
  }
  if (quoting) out.push_back('\'');
  return CollapseSpaces(out);
}

LocaleFormats FormatsFromLocaleTexts(const LocaleTexts& t) {
  LocaleFormats f;
  f.short_date = ConvertStrftimePattern(t.d_fmt.empty() ? "%m/%d/%y" : t.d_fmt);
  std::string long_date;
  size_t pos = 0;
  // d_t_fmt is split at spaces, and only words whose conversions are all date ones are kept: "%a
  // %d %b %Y %T %Z" keeps "%a %d %b %Y", giving "ddd dd MMM yyyy". Words with no conversion are
  // dropped too.
  while (pos < t.d_t_fmt.size()) {
    size_t end = t.d_t_fmt.find(' ', pos);
    if (end == std::string::npos) end = t.d_t_fmt.size();
    const std::string_view word = std::string_view(t.d_t_fmt).substr(pos, end - pos);
    pos = end + 1;
    bool date = false, time = false;
    for (char c : Conversions(word)) {
      date = date || IsDateConversion(c);
      time = time || IsTimeConversion(c);
    }
    if (date && !time) long_date += (long_date.empty() ? "" : " ") + std::string(word);
  }
  // Falls back to the short date when no word qualified.
  f.long_date = long_date.empty() ? f.short_date : ConvertStrftimePattern(long_date);
  // t_fmt_ampm is passed so a %r inside t_fmt expands to the locale's 12-hour pattern.
  f.long_time = ConvertStrftimePattern(t.t_fmt.empty() ? "%H:%M:%S" : t.t_fmt, t.t_fmt_ampm);
  f.short_time = WithoutSeconds(f.long_time);
  f.date_separator = FirstSeparator(f.short_date, "/");
  f.time_separator = FirstSeparator(f.long_time, ":");
  f.am = t.am_str.empty() ? "AM" : t.am_str;
  f.pm = t.pm_str.empty() ? "PM" : t.pm_str;
  f.thousands_separator = t.thousands_sep.empty() ? "," : t.thousands_sep;
  f.decimal_separator = t.radix_char.empty() ? "." : t.radix_char;
  return f;
}

}  // namespace inxbld::platform
