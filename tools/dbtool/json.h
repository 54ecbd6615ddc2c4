// JSON texts for dbtool's --json output. Pure functions; thread-safe.
#pragma once

#include <string>

namespace inxbld::tools {

// s as a JSON string literal, quotes included; quotes, backslashes and control characters
// escaped. Texts are held in the ANSI code page (Windows-1252) and JSON is UTF-8, so every byte
// above 127 becomes the UTF-8 form of its Windows-1252 character (the five bytes that code page
// leaves undefined become the C1 control of the same number).
std::string JsonText(const std::string& s);

}  // namespace inxbld::tools
