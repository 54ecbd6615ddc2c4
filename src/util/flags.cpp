/*
 * Converts flags to and from the Y/N text used in the log and in definition files; parsing folds
 * only ASCII letter case.
 */
#include "util/flags.h"

#include "util/text.h"

namespace inxbld::util {

std::string BoolToYN(bool flag) { return flag ? "Y" : "N"; }

bool YNToBool(std::string_view text) {
  const std::string upper = UpperAscii(text);
  return upper == "Y" || upper == "TRUE";
}

}  // namespace inxbld::util
