/*
 * Picks the day/month order used to time-stamp file names. FileStampPattern reads the locale's
 * short date format through the Env and passes it to FileStampPatternFor. That function decides by
 * the format's first character and calls DateOrderPattern only for year-first formats.
 */
#include "util/date_pattern.h"

#include "util/text.h"

namespace inxbld::util {

std::string DateOrderPattern(std::string_view date_format) {
  for (char c : UpperAscii(date_format)) {
    if (c == 'D') return "ddmmyyyy";
    if (c == 'M') return "mmddyyyy";
  }
  return std::string();
}

std::string FileStampPatternFor(std::string_view short_date_format, bool with_time) {
  std::string pattern = "ddmmyyyy";
  if (!short_date_format.empty()) {
    const std::string upper = UpperAscii(short_date_format.substr(0, 1));
    // Example: "yyyy-MM-dd" starts with Y, so DateOrderPattern scans on, meets M before any D, and
    // gives "mmddyyyy".
    if (upper == "M") pattern = "mmddyyyy";
    else if (upper == "Y") pattern = DateOrderPattern(short_date_format);
  }
  if (with_time) pattern += "-hhmmss";
  return pattern;
}

std::string FileStampPattern(platform::Env& env, bool with_time) {
  return FileStampPatternFor(env.GetLocaleFormats().short_date, with_time);
}

}  // namespace inxbld::util
