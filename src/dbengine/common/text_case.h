// Letter case in names the engine compares without regard to it: fields, orders, tables,
// keywords, keys of settings and connect strings. Only the ASCII letters a-z and A-Z are
// folded; every other byte stays as it is, whatever the process's locale. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace inxbld::dbengine {

// s with a-z made A-Z.
std::string UpperAscii(std::string s);

// Whether a and b are the same text but for the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace inxbld::dbengine
