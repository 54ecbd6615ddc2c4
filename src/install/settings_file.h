// Reads one value from an INI-style settings file ("[SECTION]" lines, then "Key=Value" lines)
// by the Windows profile rules (platform/profile_file.h): section and key names are matched
// without regard to ASCII letter case, the first match wins, blanks around names and values are
// dropped and a pair of enclosing quotes is removed. A missing or unreadable file, a missing
// section or key gives the default. Nothing is raised.
//
// Thread safety: as safe as the Env.
#pragma once

#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::install {

std::string ReadSettingsString(platform::Env& env, const std::string& path,
                               std::string_view section, std::string_view key,
                               const std::string& default_value);

}  // namespace inxbld::install
