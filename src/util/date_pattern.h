// The day/month order of the user's short date format, and the pattern with which rotated log
// files are time-stamped ("ddmmyyyy" or "mmddyyyy", optionally followed by "-hhmmss").
//
// DateOrderPattern is stateless; FileStampPattern reads the locale through the Env it is given.
// Both are safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::util {

// Upper-cases the format and looks at its characters from the first: the first "D" gives
// "ddmmyyyy", the first "M" gives "mmddyyyy", whichever comes first; neither gives "".
std::string DateOrderPattern(std::string_view date_format);

// From the first character of the short date format (upper-cased): "D" gives "ddmmyyyy", "M"
// gives "mmddyyyy", "Y" gives DateOrderPattern of the whole format, anything else (and an empty
// format) gives "ddmmyyyy". With time, "-hhmmss" is appended.
std::string FileStampPatternFor(std::string_view short_date_format, bool with_time);
std::string FileStampPattern(platform::Env& env, bool with_time);

}  // namespace inxbld::util
