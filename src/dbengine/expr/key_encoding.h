// Fixed-width, bytewise-sortable encodings of key segment values (documented in
// docs/dbengine-expressions.md). Internal to the expr library; pure functions, thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace inxbld::dbengine::expr {

inline constexpr size_t kNumberKeyWidth = 9;   // flag byte + 8 bytes of IEEE double
inline constexpr size_t kDateKeyWidth = 4;     // Julian day, big-endian
inline constexpr size_t kLogicalKeyWidth = 1;  // 0 null, 1 false, 2 true

void EncodeNumber(bool null, double value, char* out);
// false for null.
bool DecodeNumber(const char* in, double* value);
void EncodeDate(int32_t julian, char* out);  // null is written as julian 0
int32_t DecodeDate(const char* in);
void EncodeLogical(bool null, bool value, char* out);

}  // namespace inxbld::dbengine::expr
