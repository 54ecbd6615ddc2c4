// Throws an EChildFailure from crash_child_thrower.cpp.
#pragma once

#include <string>

namespace inxbld::crash::child {

[[noreturn]] void ThrowFromThrower(const std::string& message);

}  // namespace inxbld::crash::child
