// Yes/no flags as the activity log writes them ("Y"/"N") and as definition files give them.
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace inxbld::util {

// "Y" for true, "N" for false.
std::string BoolToYN(bool flag);

// True exactly when the text, upper-cased (ASCII), is "Y" or "TRUE". Nothing is trimmed:
// " Y", "YES", "1" and the empty text are false.
bool YNToBool(std::string_view text);

}  // namespace inxbld::util
