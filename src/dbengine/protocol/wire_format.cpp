/*
 * Builds and parses the 4-byte little-endian frame length header, refusing any announced length
 * above kMaxFrameBytes.
 */
#include "dbengine/protocol/wire_format.h"

namespace inxbld::dbengine::remote {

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
