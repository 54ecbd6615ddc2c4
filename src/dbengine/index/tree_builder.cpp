/*
 * Builds a B+tree bottom-up from ascending composites. AddAt fills the open page of a level, and
 * Emit seals a full page, buffers it and passes its first composite with its block up to the next
 * level. Finish emits each level's partial page upwards until the highest level holds one page
 * never emitted, which becomes the root. Sealed pages gather in pending_ and go out in one Write
 * at the first page's block offset, once 1 MiB has gathered and again at the end.
 */
#include "dbengine/index/tree_builder.h"

#include <cstring>

#include "dbengine/index/index_format.h"

namespace inxbld::dbengine::index {
namespace {
constexpr size_t kWriteBuffer = 1u << 20;
}

TreeBuilder::TreeBuilder(platform::File* file, PageStore* store, const TreeRef& tree)
    : file_(file), store_(store), tree_(tree) {}

EngineStatus TreeBuilder::Add(const char* composite) { return AddAt(0, composite, 0); }

EngineStatus TreeBuilder::AddAt(size_t level, const char* composite, uint32_t child) {
  if (levels_.size() <= level) levels_.resize(level + 1);
  Level& l = levels_[level];
  const uint32_t k = tree_.key_length;
  const uint32_t cap =
      level == 0 ? LeafCapacity(tree_.page_size, k) : BranchCapacity(tree_.page_size, k);
  // A full page is emitted before the new entry is placed, so a level never holds more than cap
  // entries; with cap 3, the fourth composite first sends the three-entry page up and then starts
  // a fresh page.
  if (l.count == cap) {
    EngineStatus s = Emit(level);
    if (!s.ok()) return s;
  }
  Level& cur = levels_[level];  // Emit may have grown levels_
  if (cur.count == 0) {
    cur.page.resize(tree_.page_size);
    InitPage(cur.page.data(), tree_.page_size, tree_.tree_id, static_cast<uint32_t>(level));
  }
  // A leaf entry is the composite itself (key plus 4 bytes); a branch entry adds the 4-byte child
  // block after it.
  const uint32_t entry = level == 0 ? k + 4 : k + 8;
  char* at = cur.page.data() + kPageHeaderSize + size_t(cur.count) * entry;
  std::memcpy(at, composite, k + 4);
  if (level > 0) PutLe32(at + k + 4, child);
  ++cur.count;
  return EngineStatus::Ok();
}

EngineStatus TreeBuilder::Emit(size_t level) {
  Level& l = levels_[level];
  SetPageCount(l.page.data(), l.count);
  SealPage(l.page.data(), tree_.page_size);
  const uint32_t block = store_->Allocate(tree_.page_size);
  if (pending_.empty()) pending_offset_ = uint64_t(block) * kBlockSize;
  pending_.append(l.page.data(), tree_.page_size);
  last_block_ = block;
  ++l.emitted;
  l.count = 0;
  std::string first(l.page.data() + kPageHeaderSize, tree_.key_length + 4);
  if (pending_.size() >= kWriteBuffer) {
    EngineStatus s = Flush();
    if (!s.ok()) return s;
  }
  return AddAt(level + 1, first.data(), block);
}

EngineStatus TreeBuilder::Flush() {
  if (pending_.empty()) return EngineStatus::Ok();
  platform::Status s = file_->Write(pending_offset_, pending_.data(), pending_.size());
  pending_.clear();
  return s.ok() ? EngineStatus::Ok() : IoFailure(store_->path(), s);
}

EngineStatus TreeBuilder::Finish(TreeRef* tree) {
  *tree = tree_;
  tree->root = tree->height = 0;
  if (levels_.empty() || levels_[0].count == 0) return Flush();
  for (size_t level = 0; level < levels_.size(); ++level) {
    const bool top = level + 1 == levels_.size();
    // A top level that has already emitted pages must still emit its partial page, which adds a
    // new level above; the loop then reaches that level on its next pass.
    if (top && levels_[level].emitted == 0) {
      // The one page of the highest level is the root. Emit would pass it up again; write it
      // directly instead.
      Level& l = levels_[level];
      SetPageCount(l.page.data(), l.count);
      SealPage(l.page.data(), tree_.page_size);
      const uint32_t block = store_->Allocate(tree_.page_size);
      if (pending_.empty()) pending_offset_ = uint64_t(block) * kBlockSize;
      pending_.append(l.page.data(), tree_.page_size);
      tree->root = block;
      tree->height = static_cast<uint32_t>(level + 1);
      break;
    }
    EngineStatus s = Emit(level);  // may add a level above
    if (!s.ok()) return s;
  }
  return Flush();
}

}  // namespace inxbld::dbengine::index
