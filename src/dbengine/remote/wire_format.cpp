/*
 * Little-endian byte coding: ByteWriter appends fixed-width numbers and length-prefixed byte
 * strings, and ByteReader consumes them from a view, failing on short input and refusing every
 * read once ok_ is false.
 */
#include "dbengine/remote/wire_format.h"

namespace inxbld::dbengine::remote {

void ByteWriter::U16(uint16_t v) {
  out_.push_back(char(v & 0xff));
  out_.push_back(char(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(char((v >> (8 * i)) & 0xff));
}

void ByteWriter::Bytes(std::string_view bytes) {
  U32(uint32_t(bytes.size()));
  out_.append(bytes);
}

bool ByteReader::U8(uint8_t* v) {
  // Comparing the remaining size with the width, rather than at_ plus the width with the size,
  // cannot overflow while at_ stays within the input.
  if (!ok_ || in_.size() - at_ < 1) return Fail();
  *v = uint8_t(in_[at_++]);
  return true;
}

bool ByteReader::U16(uint16_t* v) {
  if (!ok_ || in_.size() - at_ < 2) return Fail();
  *v = uint16_t(uint8_t(in_[at_]) | uint16_t(uint8_t(in_[at_ + 1])) << 8);
  at_ += 2;
  return true;
}

bool ByteReader::U32(uint32_t* v) {
  if (!ok_ || in_.size() - at_ < 4) return Fail();
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i) r |= uint32_t(uint8_t(in_[at_ + i])) << (8 * i);
  at_ += 4;
  *v = r;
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
  // Raw checks the length against the remaining input before any copy, so a huge announced length
  // fails without allocating.
  if (!U32(&n) || !Raw(n, &bytes)) return false;
  out->assign(bytes);
  return true;
}

std::string FrameHeader(uint32_t n) {
  ByteWriter w;
  w.U32(n);
  return w.Take();
}

bool ParseFrameHeader(const char header[kFrameHeaderBytes], uint32_t* n) {
  ByteReader r(std::string_view(header, kFrameHeaderBytes));
  return r.U32(n) && *n <= kMaxFrameBytes;
}

}  // namespace inxbld::dbengine::remote
