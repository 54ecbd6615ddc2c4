// JSON texts for dbtool's --json output. Pure functions; thread-safe.
#pragma once

#include <string>

namespace inxbld::tools {

// s as a JSON string literal, quotes included; quotes, backslashes and control characters
// escaped (other bytes pass through unchanged).
std::string JsonText(const std::string& s);

}  // namespace inxbld::tools
