/*
 * Writes key values as fixed-width bytes whose unsigned byte order matches the value order, and
 * reads numbers and dates back.
 */
#include "dbengine/expr/key_encoding.h"

#include <cmath>
#include <cstring>

namespace inxbld::dbengine::expr {

void EncodeNumber(bool null, double value, char* out) {
  if (null) {
    std::memset(out, 0, kNumberKeyWidth);
    return;
  }
  if (value == 0 || std::isnan(value)) value = 0.0;  // one key for 0, -0 and NaN
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Negative values get every bit flipped and others get the sign bit set, so -1.0 (0xBFF0...)
  // becomes 0x400F... and sorts below 1.0, which becomes 0xBFF0...
  bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
  out[0] = 1;
  for (int i = 0; i < 8; ++i) out[1 + i] = char((bits >> (56 - 8 * i)) & 0xFF);
}

bool DecodeNumber(const char* in, double* value) {
  if (in[0] == 0) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | uint8_t(in[1 + i]);
  bits = (bits >> 63) ? bits & ~(uint64_t(1) << 63) : ~bits;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

void EncodeDate(int32_t julian, char* out) {
  // Flipping the sign bit puts negatives first: -1 becomes 0x7FFFFFFF, 0 becomes 0x80000000.
  const uint32_t u = uint32_t(julian) ^ 0x80000000u;
  for (int i = 0; i < 4; ++i) out[i] = char((u >> (24 - 8 * i)) & 0xFF);
}

int32_t DecodeDate(const char* in) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u = u << 8 | uint8_t(in[i]);
  return int32_t(u ^ 0x80000000u);
}

void EncodeLogical(bool null, bool value, char* out) { out[0] = char(null ? 0 : value ? 2 : 1); }

}  // namespace inxbld::dbengine::expr
