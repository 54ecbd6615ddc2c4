// The byte layer of the server protocol: frame limits, the protocol version, and bounded
// little-endian readers and writers for the typed values inside a message.
//
// A frame on the stream is a 4-byte little-endian payload length followed by the payload;
// a length above kMaxFrameBytes is a protocol violation (the receiver closes the stream
// without reading the payload). Payload layouts: request_codec.h.
//
// ByteReader never reads past its input: every read checks the remaining size and, once one
// read fails, every further read fails too (ok() stays false). Pure; no sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace inxbld::dbengine::remote {

// Bumped whenever a message layout changes. The hello also carries the fingerprint of the
// engine function list (api_signatures.h), so both sides agree on every operation.
inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr char kHelloMagic[4] = {'I', 'X', 'S', 'V'};
// The largest payload of one frame, either way (16 MiB).
inline constexpr uint32_t kMaxFrameBytes = 16u << 20;
inline constexpr size_t kFrameHeaderBytes = 4;

class ByteWriter {
 public:
  void U8(uint8_t v) { out_.push_back(char(v)); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  // A u32 length, then the bytes.
  void Bytes(std::string_view bytes);
  void Raw(std::string_view bytes) { out_.append(bytes); }
  const std::string& data() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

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

// The frame header for a payload of n bytes (n <= kMaxFrameBytes).
std::string FrameHeader(uint32_t n);
// The payload length of a frame header; false when it exceeds kMaxFrameBytes.
bool ParseFrameHeader(const char header[kFrameHeaderBytes], uint32_t* n);

}  // namespace inxbld::dbengine::remote
