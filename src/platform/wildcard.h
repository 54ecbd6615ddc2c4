// File-name matching as directory searches do it: '*' matches any run of characters (also
// none), '?' exactly one, everything else itself without regard to ASCII letter case. "*.*"
// matches every name, with or without a dot. Pure functions; thread-safe.
#pragma once

#include <string_view>

namespace inxbld::platform {

bool MatchesWildcard(std::string_view pattern, std::string_view name);

// ASCII letter case ignored.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace inxbld::platform
