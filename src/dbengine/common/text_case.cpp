/*
 * Folds only the ASCII letters a-z to upper case, byte by byte. EqualsNoCase compares lengths
 * first, then the folded bytes pair by pair.
 */
#include "dbengine/common/text_case.h"

namespace inxbld::dbengine {
namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

std::string UpperAscii(std::string s) {
  for (char& c : s) c = UpperChar(c);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

}  // namespace inxbld::dbengine
