// Small text operations on single-byte (ANSI) strings: ASCII-only letter-case folding and
// comparison, trimming, name=value lines and the token cutter.
//
// Letter-case folding touches only a-z / A-Z; every other byte (including bytes >= 0x80) is
// left as it is. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace inxbld::util {

std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
// Equal after ASCII upper-casing.
bool SameTextAscii(std::string_view a, std::string_view b);
// True when text contains part, ignoring ASCII letter case.
bool ContainsTextAscii(std::string_view text, std::string_view part);

// Removes leading and trailing blanks and control characters (bytes <= 0x20).
std::string Trim(std::string_view text);

// name + "=" + value, nothing trimmed or escaped.
std::string MakeNameValue(std::string_view name, std::string_view value);

// Cuts the first token off *text.
// If separator occurs in *text (case-sensitive, first occurrence): returns the characters before
// it and removes them and the separator from *text. If it does not occur, or separator is
// empty: returns the whole text and leaves *text empty.
std::string CutToken(std::string* text, std::string_view separator);

}  // namespace inxbld::util
