// Reads and writes the tree pages of one index file, checking every page it reads: full
// length, checksum, owning tree, level and entry count. Internal to the index library.
// With a PageOverlay, written pages stay in memory (reads see them first) until the owner of
// the overlay writes them out; the file is not touched. Thread safety: none.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dbengine/common/engine_status.h"
#include "platform/env.h"

namespace inxbld::dbengine::index {

// Where one order's tree lives and how its pages look.
struct TreeRef {
  uint32_t page_size = 0;
  uint32_t key_length = 0;  // K; entries are K+4 (leaf) or K+8 (branch) bytes
  uint32_t tree_id = 0;
  uint32_t root = 0;    // block; 0 when the tree is empty
  uint32_t height = 0;  // levels; 0 when empty
};

// Pages changed by an open change of record maintenance, kept in memory until written out.
// Invariant: every page is sealed (checksum set) and lies wholly either within the file as
// it was when the change began (base_size) or past it.
struct PageOverlay {
  uint64_t base_size = 0;                 // file length when the change began
  uint64_t end = 0;                       // where the next new page goes
  std::map<uint32_t, std::string> pages;  // block -> page bytes
  bool changed = false;                   // a maintenance step ran (directory to rewrite)
};

class PageStore {
 public:
  // end: the file offset where new pages go (a multiple of 512). overlay: when set, writes go
  // there and reads look there first (its end is not updated: the caller copies end()).
  PageStore(platform::File* file, const std::string& path, uint64_t end,
            PageOverlay* overlay = nullptr)
      : file_(file), path_(path), end_(end), overlay_(overlay) {}

  const std::string& path() const { return path_; }
  uint64_t end() const { return end_; }

  // Reads the page at block into out (page_size bytes) and checks it belongs to tree at level.
  // Errors: 5050 naming the file and block; I/O errors.
  EngineStatus Read(const TreeRef& tree, uint32_t block, uint32_t level, char* out) const;
  // Seals (checksum) and writes page_size bytes at block.
  EngineStatus Write(uint32_t block, char* page, uint32_t page_size);
  // Reserves page_size bytes at the end of the file; returns the block. Nothing is written.
  uint32_t Allocate(uint32_t page_size);

 private:
  platform::File* file_;
  const std::string& path_;
  uint64_t end_;
  PageOverlay* overlay_;
};

EngineStatus IoFailure(const std::string& path, const platform::Status& s);

}  // namespace inxbld::dbengine::index
