// The header block of a structural index file, as the rest of the engine reads it: a table
// recovering a change checks that an index file is the one its journal names before it puts
// bytes back. The byte layout is written down in index_format.h. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "dbengine/common/engine_status.h"

namespace inxbld::dbengine::index {

inline constexpr uint32_t kFormatVersion = 2;
inline constexpr uint32_t kBlockSize = 512;

struct FileHeader {
  uint32_t directory_block = 0;
  uint32_t directory_length = 0;
  uint32_t next_tree_id = 1;
  uint32_t change_counter = 0;
  uint64_t file_id = 0;  // identity of this file, kept by every commit
  uint32_t version = kFormatVersion;  // a new directory written by a commit makes it current
};

std::string EncodeHeader(const FileHeader& h);  // exactly kBlockSize bytes, h.version stamped
// block: kBlockSize bytes. Errors: 5050 naming path and page 0.
EngineStatus DecodeHeader(const std::string& path, const char* block, FileHeader* out);

}  // namespace inxbld::dbengine::index
