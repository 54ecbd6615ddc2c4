/*
 * Builds the statement layer's 7200 error texts and reads their native number back out, so text
 * made by SqlError round-trips through NativeErrorOf.
 */
#include "dbengine/sql/sql_error.h"

#include <cctype>

#include "dbengine/common/text_case.h"

namespace inxbld::dbengine::sql {

EngineStatus SqlError(uint32_t native_number, size_t pos, const std::string& explanation) {
  std::string text = "ERROR 7200: NativeError = " + std::to_string(native_number) +
                     "; position " + std::to_string(pos) + ": " + explanation;
  return EngineStatus::Error(code::kSqlError, std::move(text));
}

uint32_t NativeErrorOf(const std::string& text) {
  // Letter case is ignored by searching an upper-cased copy. For example, "error 7200: NativeError
  // = 2110; position 5: x" yields 2110. No digits, a non-digit before the ";", or a value above
  // UINT32_MAX each yield 0.
  const std::string upper = UpperAscii(text);
  if (upper.find("ERROR 7200:") == std::string::npos) return 0;
  static const std::string kMarker = "NATIVEERROR = ";
  size_t at = upper.find(kMarker);
  if (at == std::string::npos) return 0;
  size_t begin = at + kMarker.size();
  size_t end = upper.find(';', begin);
  if (end == std::string::npos) return 0;
  uint64_t n = 0;
  for (size_t i = begin; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return 0;
    n = n * 10 + static_cast<uint64_t>(upper[i] - '0');
    if (n > UINT32_MAX) return 0;
  }
  return end > begin ? static_cast<uint32_t>(n) : 0;
}

}  // namespace inxbld::dbengine::sql
