/*
 * Compares names with ASCII-only case folding and matches wildcard patterns in one greedy pass,
 * backtracking only to the latest '*'.
 */
#include "platform/wildcard.h"

#include <cstddef>

namespace inxbld::platform {

namespace {
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  // Turned into "*" so that names without a dot match too.
  if (pattern == "*.*") pattern = "*";
  // Greedy match with one backtrack point: the last '*' seen and where it started consuming.
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' absorbs one more name character and matching resumes after it;
      // "a*c" on "abxc": the star takes b, then x, then c matches.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace inxbld::platform
