// The throwing side of crash_child, in a source file of its own so that a report can be checked
// to name this file and the throwing line (marked THROW-SITE), not the place of the catch.
#include "crash_child_thrower.h"

#include "uiport/exception.h"

namespace inxbld::crash::child {

[[gnu::noinline]] void ThrowFromThrower(const std::string& message) {
  throw uiport::Exception(message, "EChildFailure");  // THROW-SITE
}

}  // namespace inxbld::crash::child
