// CRC-32 (the IEEE polynomial, reflected, as zlib computes it), the checksum of the engine's
// collation and index file formats. Pure function; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inxbld::dbengine {

// crc of n bytes at data, continuing from a previous result (0 to start).
uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

}  // namespace inxbld::dbengine
