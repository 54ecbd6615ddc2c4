/*
 * Reads a table's index page-size request from the page-size profile file and sorts it into none,
 * valid or wrong. Read loads the file again on each call, takes the "InxPageSize" key of the
 * table's section, parses it as an integer and checks it against the five valid sizes.
 */
#include "engine/page_size_file.h"

#include <charconv>

#include "platform/profile_file.h"
#include "util/text.h"

namespace inxbld::engine {

bool IsValidPageSize(int64_t size) {
  for (int64_t valid : {512, 1024, 2048, 4096, 8192}) {
    if (size == valid) return true;
  }
  return false;
}

namespace {

// The integer the profile functions read: optional sign, decimal digits or "0x" hex; anything
// else (or nothing) is not an integer.
bool ParseInteger(const std::string& text, int64_t* out) {
  std::string t = util::Trim(text);
  if (t.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    negative = t[0] == '-';
    i = 1;
  }
  int base = 10;
  // The hex prefix is taken only when both '0' and 'x' are present; a bare "0x" leaves no digits,
  // so first == last below rejects it, while "-0x200" parses as -512.
  if (t.size() > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  int64_t value = 0;
  const char* first = t.data() + i;
  const char* last = t.data() + t.size();
  auto [ptr, ec] = std::from_chars(first, last, value, base);
  // from_chars must consume every remaining character, so "512abc" or a lone "+" is not an
  // integer.
  if (ec != std::errc() || ptr != last || first == last) return false;
  *out = negative ? -value : value;
  return true;
}

}  // namespace

PageSizeRequest PageSizeFile::Read(const std::string& table) const {
  platform::ProfileFile file;
  if (!platform::ProfileFile::Load(env_, path_, &file).ok()) return {};
  const std::optional<std::string> text = file.ReadString(table, "InxPageSize");
  int64_t size = 0;
  // A zero counts as no request (kNone), not as a wrong size.
  if (!text || !ParseInteger(*text, &size) || size == 0) return {};
  if (IsValidPageSize(size)) return {PageSizeRequest::Kind::kValid, size};
  return {PageSizeRequest::Kind::kWrong, size};
}

}  // namespace inxbld::engine
