/*
 * Splits connect strings into ";"-separated Key=Value parts and returns the last value whose
 * trimmed, upper-cased key matches. ConnectServerTypes reads ServerType through the same routine
 * and splits it on "|" into LOCAL and REMOTE flags. Trim and Unquote keep the blank and quote
 * rules in one place for both.
 */
#include "dbengine/common/connect_string.h"

#include "dbengine/common/text_case.h"

#include <cctype>

namespace inxbld::dbengine {
namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Unquote(std::string v) {
  // Only one pair of quotes is removed, and only when both ends are quotes; a lone `"` stays.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::string ConnectStringValue(const std::string& connect_string, const std::string& key) {
  const std::string wanted = UpperAscii(Trim(key));
  std::string value;
  size_t start = 0;
  while (start < connect_string.size()) {
    size_t end = connect_string.find(';', start);
    if (end == std::string::npos) end = connect_string.size();
    const std::string part = connect_string.substr(start, end - start);
    start = end + 1;
    const size_t eq = part.find('=');
    if (eq == std::string::npos) continue;
    // The part is split at its first "=", so "Pwd=a=b" gives "a=b"; the loop never stops early, so
    // a later duplicate key overwrites the value.
    if (UpperAscii(Trim(part.substr(0, eq))) == wanted) value = Unquote(Trim(part.substr(eq + 1)));
  }
  return value;
}

ServerTypes ConnectServerTypes(const std::string& connect_string) {
  ServerTypes t;
  t.text = UpperAscii(ConnectStringValue(connect_string, "ServerType"));
  if (t.text.empty()) t.text = "LOCAL";
  // The loop runs while at <= size so that the word after the last "|" is read; a trailing "|"
  // yields an empty word, which is ignored. "local|remote" sets both flags, and words that are not
  // LOCAL or REMOTE set neither.
  for (size_t at = 0; at <= t.text.size();) {
    size_t bar = t.text.find('|', at);
    if (bar == std::string::npos) bar = t.text.size();
    const std::string one = Unquote(Trim(t.text.substr(at, bar - at)));
    if (one == "LOCAL") t.local = true;
    if (one == "REMOTE") t.remote = true;
    at = bar + 1;
  }
  return t;
}

}  // namespace inxbld::dbengine
