// Reading and changing one order's B+tree in place: positioned walks in composite order,
// insertion with page splits, deletion that drops emptied pages from their parent. New pages
// go to the end of the file; pages that fall out of the tree are not reused. Internal to the
// index library. Thread safety: none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/index/page_store.h"

namespace inxbld::dbengine::index {

// A position in a tree: one page per level, root first.
class TreeWalker {
 public:
  TreeWalker(const PageStore* store, const TreeRef& tree) : store_(store), tree_(tree) {}

  // Positions on the first entry whose first n bytes are >= target's (n <= K+4). Walking on,
  // entries that do not come strictly ascending are 5050.
  EngineStatus Seek(const char* target, size_t n);
  EngineStatus First() { return Seek(nullptr, 0); }
  EngineStatus Next();
  bool AtEnd() const { return at_end_; }
  // The current leaf entry (K+4 bytes). Precondition: !AtEnd().
  const char* Entry() const;

 private:
  struct Level {
    uint32_t block = 0;
    std::vector<char> page;
    uint32_t pos = 0;
  };
  EngineStatus PushChild();  // reads the child path_.back() is positioned on
  EngineStatus Descend();    // leftmost pages down to the leaf
  EngineStatus SkipExhausted();

  const PageStore* store_;
  TreeRef tree_;
  std::vector<Level> path_;
  std::string last_;  // the entry Next moved from
  bool at_end_ = true;
};

// Adds composite (K+4 bytes) to the tree; tree->root/height change when the root splits.
// A composite already present is 5050.
EngineStatus TreeInsert(PageStore* store, TreeRef* tree, const char* composite);
// Removes composite; 5050 when it is not there. tree->root/height change when levels vanish.
EngineStatus TreeDelete(PageStore* store, TreeRef* tree, const char* composite);

}  // namespace inxbld::dbengine::index
