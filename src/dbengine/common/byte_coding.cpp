/*
 * Bounds-checked reads over borrowed bytes: each read first checks the bytes left, and a failed
 * read clears ok_ so that every later read fails too and leaves its output untouched.
 */
#include "dbengine/common/byte_coding.h"

namespace inxbld::dbengine {

bool ByteReader::U8(uint8_t* v) {
  if (!ok_ || in_.size() - at_ < 1) return Fail();
  *v = uint8_t(in_[at_++]);
  return true;
}

bool ByteReader::U16(uint16_t* v) {
  if (!ok_ || in_.size() - at_ < 2) return Fail();
  *v = GetLe16(in_.data() + at_);
  at_ += 2;
  return true;
}

bool ByteReader::U32(uint32_t* v) {
  if (!ok_ || in_.size() - at_ < 4) return Fail();
  *v = GetLe32(in_.data() + at_);
  at_ += 4;
  return true;
}

bool ByteReader::Raw(size_t n, std::string_view* out) {
  if (!ok_ || in_.size() - at_ < n) return Fail();
  *out = in_.substr(at_, n);
  at_ += n;
  return true;
}

bool ByteReader::Bytes(std::string* out) {
  uint32_t n = 0;
  std::string_view bytes;
  // The length prefix must fit in what is left, so a huge length fails in Raw before out is
  // touched or any memory is allocated.
  if (!U32(&n) || !Raw(n, &bytes)) return false;
  out->assign(bytes);
  return true;
}

}  // namespace inxbld::dbengine
