/*
 * Implements the byte-wise text helpers. Case folding maps only A-Z and a-z, and comparisons and
 * searches upper-case both sides with that same rule, so results do not depend on the locale.
 */
#include "util/text.h"

namespace inxbld::util {
namespace {

char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Counts every byte up to 0x20 as blank, including NUL, tab, CR and LF; the unsigned cast keeps
// bytes 0x80 and above as text.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerChar(c);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool ContainsTextAscii(std::string_view text, std::string_view part) {
  // An empty part is found in any text, including the empty text.
  return UpperAscii(text).find(UpperAscii(part)) != std::string::npos;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string MakeNameValue(std::string_view name, std::string_view value) {
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append("=").append(value);
  return line;
}

std::string CutToken(std::string* text, std::string_view separator) {
  // find would match an empty separator at position 0, so an empty separator is treated as not
  // found.
  const size_t pos = separator.empty() ? std::string::npos : text->find(separator);
  if (pos == std::string::npos) {
    // A moved-from string is valid but unspecified, so it is cleared explicitly.
    std::string token = std::move(*text);
    text->clear();
    return token;
  }
  std::string token = text->substr(0, pos);
  // Example: "a, b" with separator ", " returns "a" and leaves "b".
  text->erase(0, pos + separator.size());
  return token;
}

}  // namespace inxbld::util
