// Writes a B+tree bottom-up from composites delivered in ascending order: leaves are filled
// one after the other, and each page that is complete passes its first composite up to the
// level above. Pages are appended at the PageStore's end through a write buffer. Internal to
// the index library. Thread safety: none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/index/page_store.h"
#include "platform/env.h"

namespace inxbld::dbengine::index {

class TreeBuilder {
 public:
  // tree: page size, key length and tree id of the new tree (root and height are ignored).
  TreeBuilder(platform::File* file, PageStore* store, const TreeRef& tree);

  // composite: key_length + 4 bytes, strictly greater than the previous one.
  EngineStatus Add(const char* composite);
  // Writes the remaining pages; tree->root and tree->height describe the result (0, 0 for no
  // entries).
  EngineStatus Finish(TreeRef* tree);

 private:
  struct Level {
    std::vector<char> page;
    uint32_t count = 0;
    uint32_t emitted = 0;
  };
  EngineStatus AddAt(size_t level, const char* composite, uint32_t child);
  EngineStatus Emit(size_t level);
  EngineStatus Flush();

  platform::File* file_;
  PageStore* store_;
  TreeRef tree_;
  std::vector<Level> levels_;
  std::string pending_;           // sealed pages not yet written
  uint64_t pending_offset_ = 0;   // file offset of pending_
  uint32_t last_block_ = 0;       // block of the page emitted last
};

}  // namespace inxbld::dbengine::index
