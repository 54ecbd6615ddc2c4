// The byte layer of the server protocol: frame limits, the protocol version and frame
// headers. The typed values inside a message are written and read with the engine's
// ByteWriter and ByteReader (common/byte_coding.h).
//
// A frame on the stream is a 4-byte little-endian payload length followed by the payload;
// a length above kMaxFrameBytes is a protocol violation (the receiver closes the stream
// without reading the payload). Payload layouts: request_codec.h.
//
// Pure; no sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbengine/common/byte_coding.h"

namespace inxbld::dbengine::remote {

// Bumped whenever a message layout changes. The hello also carries the fingerprint of the
// engine function list (api_signatures.h), so both sides agree on every operation.
inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr char kHelloMagic[4] = {'I', 'X', 'S', 'V'};
// The largest payload of one frame, either way (16 MiB).
inline constexpr uint32_t kMaxFrameBytes = 16u << 20;
inline constexpr size_t kFrameHeaderBytes = 4;

// The frame header for a payload of n bytes (n <= kMaxFrameBytes).
std::string FrameHeader(uint32_t n);
// The payload length of a frame header; false when it exceeds kMaxFrameBytes.
bool ParseFrameHeader(const char header[kFrameHeaderBytes], uint32_t* n);

}  // namespace inxbld::dbengine::remote
