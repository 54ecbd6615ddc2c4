// Fixed-width integers in the engine's files and messages: little-endian unless a format says
// big-endian (index keys, which compare as bytes). Readers over a pointer or offset do no
// bounds checks: the caller has checked the size. ByteReader checks every read and, once one
// read fails, fails every later one, for bytes that come from outside (files, the network).
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace inxbld::dbengine {

inline uint16_t GetLe16(const char* p) {
  return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}
inline uint32_t GetLe32(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 |
         uint32_t(uint8_t(p[2])) << 16 | uint32_t(uint8_t(p[3])) << 24;
}
inline uint64_t GetLe64(const char* p) {
  return uint64_t(GetLe32(p)) | uint64_t(GetLe32(p + 4)) << 32;
}
inline void PutLe16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}
inline void PutLe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
inline void PutLe64(char* p, uint64_t v) {
  PutLe32(p, uint32_t(v));
  PutLe32(p + 4, uint32_t(v >> 32));
}
inline uint32_t GetBe32(const char* p) {
  return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 |
         uint32_t(uint8_t(p[2])) << 8 | uint32_t(uint8_t(p[3]));
}
inline void PutBe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (24 - 8 * i)) & 0xFF);
}

// The same at an offset into a buffer whose size covers it.
inline uint16_t GetLe16(const std::string& s, size_t at) { return GetLe16(s.data() + at); }
inline uint32_t GetLe32(const std::string& s, size_t at) { return GetLe32(s.data() + at); }
inline void PutLe16(std::string* s, size_t at, uint16_t v) { PutLe16(s->data() + at, v); }
inline void PutLe32(std::string* s, size_t at, uint32_t v) { PutLe32(s->data() + at, v); }
inline void PutLe64(std::string* s, size_t at, uint64_t v) { PutLe64(s->data() + at, v); }

// Appends little-endian values to a growing buffer.
class ByteWriter {
 public:
  void U8(uint8_t v) { out_.push_back(char(v)); }
  void U16(uint16_t v) { Grow(2); PutLe16(out_.data() + out_.size() - 2, v); }
  void U32(uint32_t v) { Grow(4); PutLe32(out_.data() + out_.size() - 4, v); }
  // A u32 length, then the bytes.
  void Bytes(std::string_view bytes) {
    U32(uint32_t(bytes.size()));
    out_.append(bytes);
  }
  void Raw(std::string_view bytes) { out_.append(bytes); }
  const std::string& data() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void Grow(size_t n) { out_.resize(out_.size() + n); }
  std::string out_;
};

// Reads little-endian values from bytes it does not own (they must outlive the reader).
class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  // A u32 length (at most what is left), then the bytes.
  bool Bytes(std::string* out);
  bool Raw(size_t n, std::string_view* out);
  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && at_ == in_.size(); }
  size_t remaining() const { return ok_ ? in_.size() - at_ : 0; }

 private:
  bool Fail() { ok_ = false; return false; }
  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace inxbld::dbengine
