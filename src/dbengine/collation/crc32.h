// CRC-32 (the IEEE polynomial, reflected, as zlib computes it), the checksum of the engine's
// collation and index file formats. Pure function; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inxbld::dbengine {

// crc of n bytes at data, continuing from a previous result (0 to start).
uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);

// False in fuzz builds (INXBLD_FUZZING), where checksum mismatches are let through so that the
// fuzzer's bytes reach the parsers behind them; true everywhere else. Every other check of a
// file's structure stays on.
constexpr bool kChecksumsEnforced =
#ifdef INXBLD_FUZZING
    false;
#else
    true;
#endif

}  // namespace inxbld::dbengine
