/*
 * Walks, inserts into and deletes from a B-tree of fixed-size composites (key_length key bytes
 * plus 4 more) stored in PageStore pages. Leaf entries hold the composite alone; branch entries
 * add a 4-byte child block, and a branch entry's composite is the lowest its child may hold.
 * TreeWalker keeps the root-to-leaf path of pages in path_: Seek positions it and Next advances
 * while checking order. TreeInsert and TreeDelete compute a fresh path with FindPath and rewrite
 * pages from the leaf upward, splitting full pages and dropping empty ones.
 */
#include "dbengine/index/btree.h"

#include <cstring>

#include "dbengine/index/index_format.h"

namespace inxbld::dbengine::index {
namespace {

// A leaf entry is the composite (key + 4); a branch entry is the composite plus a 4-byte child
// block. With key_length 10 that is 14 and 18 bytes.
size_t EntrySize(const TreeRef& t, uint32_t level) {
  return level == 0 ? t.key_length + 4 : t.key_length + 8;
}
const char* EntryAt(const char* page, size_t esize, uint32_t i) {
  return page + kPageHeaderSize + size_t(i) * esize;
}
char* EntryAt(char* page, size_t esize, uint32_t i) {
  return page + kPageHeaderSize + size_t(i) * esize;
}

// Child of a branch page to follow for target: the last entry whose first n bytes are below
// target (strict) or at most target (!strict); entry 0 when there is none.
uint32_t ChooseChild(const char* page, size_t esize, const char* target, size_t n, bool strict) {
  const uint32_t count = PageCount(page);
  // The search starts at 1 because entry 0 is the fallback child for targets below every
  // separator: with separators A, D, G and target E, lo ends at 2 and child 1 (D) is chosen, while
  // a target below D gives child 0.
  uint32_t lo = 1, hi = count;  // first entry in [1, count) not qualifying
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    const int c = std::memcmp(EntryAt(page, esize, mid), target, n);
    // Strict picks the last separator below the target, so Seek goes left of an equal separator
    // and can reach earlier entries sharing the prefix; non-strict, used by FindPath with the full
    // composite, goes into the child that the separator starts.
    if (strict ? c < 0 : c <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo - 1;
}

// First entry of a leaf whose first n bytes are >= target.
uint32_t LowerBound(const char* page, size_t esize, const char* target, size_t n) {
  uint32_t lo = 0, hi = PageCount(page);
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (std::memcmp(EntryAt(page, esize, mid), target, n) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

struct PathStep {
  uint32_t block;
  std::vector<char> page;
  uint32_t pos;  // child followed (branch) or entry position (leaf)
};

// Reads the pages from root to the leaf where composite belongs.
EngineStatus FindPath(const PageStore& store, const TreeRef& tree, const char* composite,
                      std::vector<PathStep>* path) {
  path->clear();
  uint32_t block = tree.root;
  // The whole composite is compared, so equal keys with different trailing four bytes stay
  // distinct and ordered.
  const size_t n = tree.key_length + 4;
  // level counts down from height-1 at the root to 0 at the leaf; the post-decrement test stops an
  // unsigned counter cleanly at 0.
  for (uint32_t level = tree.height; level-- > 0;) {
    PathStep step{block, std::vector<char>(tree.page_size), 0};
    EngineStatus s = store.Read(tree, block, level, step.page.data());
    if (!s.ok()) return s;
    if (level > 0) {
      step.pos = ChooseChild(step.page.data(), EntrySize(tree, level), composite, n, false);
      block = GetLe32(EntryAt(step.page.data(), EntrySize(tree, level), step.pos) + n);
    } else {
      step.pos = LowerBound(step.page.data(), EntrySize(tree, 0), composite, n);
    }
    path->push_back(std::move(step));
  }
  return EngineStatus::Ok();
}

}  // namespace

EngineStatus TreeWalker::PushChild() {
  // Reads the child that path_.back() is positioned on.
  const Level& parent = path_.back();
  // path_.size() pages are loaded, so the parent's level is height minus that count: height 3 with
  // only the root loaded gives level 2, and the child is read as level 1.
  const uint32_t plevel = tree_.height - static_cast<uint32_t>(path_.size());
  const size_t pe = EntrySize(tree_, plevel);
  const char* entry = EntryAt(parent.page.data(), pe, parent.pos);
  Level l;
  l.block = GetLe32(entry + tree_.key_length + 4);
  l.page.resize(tree_.page_size);
  EngineStatus s = store_->Read(tree_, l.block, plevel - 1, l.page.data());
  if (!s.ok()) return s;
  // The child must not hold anything below its separator (the first entry bounds nothing).
  if (parent.pos > 0 && PageCount(l.page.data()) > 0 &&
      std::memcmp(EntryAt(l.page.data(), EntrySize(tree_, plevel - 1), 0), entry,
                  tree_.key_length + 4) < 0)
    return CorruptAt(store_->path(), l.block, "entries below their separator");
  path_.push_back(std::move(l));
  return EngineStatus::Ok();
}

EngineStatus TreeWalker::Descend() {
  while (path_.size() < tree_.height) {
    EngineStatus s = PushChild();
    if (!s.ok()) return s;
  }
  return EngineStatus::Ok();
}

EngineStatus TreeWalker::SkipExhausted() {
  // Moves up past exhausted pages and down to the next leaf that has an entry.
  while (!path_.empty() && path_.back().pos >= PageCount(path_.back().page.data())) {
    path_.pop_back();
    if (path_.empty()) break;
    // Climbing means the child at pos is finished, so the parent steps to its next child; if that
    // too is past the end, the loop keeps climbing.
    ++path_.back().pos;
    if (path_.back().pos < PageCount(path_.back().page.data())) {
      EngineStatus s = Descend();
      if (!s.ok()) return s;
    }
  }
  // An empty path means the walk ran off the last leaf, and at_end_ tells callers there is no
  // Entry.
  at_end_ = path_.empty();
  return EngineStatus::Ok();
}

EngineStatus TreeWalker::Seek(const char* target, size_t n) {
  path_.clear();
  at_end_ = true;
  // An empty tree (height 0) leaves the walker at the end without reading any page.
  if (tree_.height == 0) return EngineStatus::Ok();
  if (tree_.height > kMaxHeight) return CorruptAt(store_->path(), tree_.root, "tree too deep");
  Level root;
  root.block = tree_.root;
  root.page.resize(tree_.page_size);
  EngineStatus s = store_->Read(tree_, root.block, tree_.height - 1, root.page.data());
  if (!s.ok()) return s;
  path_.push_back(std::move(root));
  while (true) {
    Level& l = path_.back();
    const uint32_t level = tree_.height - static_cast<uint32_t>(path_.size());
    const size_t esize = EntrySize(tree_, level);
    if (level == 0) {
      // n == 0 means there is no target: the walker goes to the first entry of the tree.
      l.pos = n == 0 ? 0 : LowerBound(l.page.data(), esize, target, n);
      break;
    }
    l.pos = n == 0 ? 0 : ChooseChild(l.page.data(), esize, target, n, true);
    s = PushChild();
    if (!s.ok()) return s;
  }
  // The leaf position may equal its count when every entry there is below the target; this moves
  // on to the first entry of the next leaf, or marks the end.
  return SkipExhausted();
}

EngineStatus TreeWalker::Next() {
  const size_t n = tree_.key_length + 4;
  // The current entry is copied before moving, because its page may be popped from path_; callers
  // must not call Next at the end, when path_ is empty.
  last_.assign(Entry(), n);
  ++path_.back().pos;
  EngineStatus s = SkipExhausted();
  if (!s.ok() || at_end_) return s;
  // Entries come strictly ascending; anything else is a misdirected page reference.
  if (std::memcmp(last_.data(), Entry(), n) >= 0)
    return CorruptAt(store_->path(), path_.back().block, "entries out of order");
  return EngineStatus::Ok();
}

const char* TreeWalker::Entry() const {
  return EntryAt(path_.back().page.data(), tree_.key_length + 4, path_.back().pos);
}

EngineStatus TreeInsert(PageStore* store, TreeRef* tree, const char* composite) {
  const uint32_t k = tree->key_length;
  const size_t n = k + 4;
  // An empty tree gets a one-entry leaf as its root; height 1 means the root is a leaf.
  if (tree->height == 0) {
    std::vector<char> page(tree->page_size);
    InitPage(page.data(), tree->page_size, tree->tree_id, 0);
    std::memcpy(EntryAt(page.data(), n, 0), composite, n);
    SetPageCount(page.data(), 1);
    const uint32_t block = store->Allocate(tree->page_size);
    EngineStatus s = store->Write(block, page.data(), tree->page_size);
    if (!s.ok()) return s;
    tree->root = block;
    tree->height = 1;
    return EngineStatus::Ok();
  }
  std::vector<PathStep> path;
  EngineStatus s = FindPath(*store, *tree, composite, &path);
  if (!s.ok()) return s;
  {
    const PathStep& leaf = path.back();
    // Finding the exact composite already in place is reported as damage instead of storing it
    // twice.
    if (leaf.pos < PageCount(leaf.page.data()) &&
        std::memcmp(EntryAt(leaf.page.data(), n, leaf.pos), composite, n) == 0)
      return CorruptAt(store->path(), leaf.block, "entry already present");
  }
  // Insert (composite, child) at each level from the leaf up while pages split.
  std::string entry(composite, n);
  uint32_t child = 0;
  // d runs from the leaf (path.size()-1) up to the root (0); level is its distance above the leaf.
  for (size_t d = path.size(); d-- > 0;) {
    PathStep& step = path[d];
    const uint32_t level = static_cast<uint32_t>(path.size() - 1 - d);
    const size_t esize = EntrySize(*tree, level);
    const uint32_t cap = level == 0 ? LeafCapacity(tree->page_size, k)
                                    : BranchCapacity(tree->page_size, k);
    const uint32_t count = PageCount(step.page.data());
    // In a leaf the new entry goes at the lower-bound position; in a branch it goes right after
    // the child that split, since its separator is larger than that child's.
    const uint32_t at = level == 0 ? step.pos : step.pos + 1;
    // All count+1 entries are first assembled in order in a scratch buffer, so both the fit case
    // and the split copy from one array.
    std::vector<char> all(size_t(count + 1) * esize);
    const char* first = EntryAt(step.page.data(), esize, 0);
    std::memcpy(all.data(), first, size_t(at) * esize);
    std::memcpy(all.data() + size_t(at) * esize, entry.data(), n);
    if (level > 0) PutLe32(all.data() + size_t(at) * esize + n, child);
    std::memcpy(all.data() + size_t(at + 1) * esize, first + size_t(at) * esize,
                size_t(count - at) * esize);
    // If the entries fit, one page write finishes the insert and no upper level changes.
    if (count + 1 <= cap) {
      std::memcpy(EntryAt(step.page.data(), esize, 0), all.data(), all.size());
      SetPageCount(step.page.data(), count + 1);
      return store->Write(step.block, step.page.data(), tree->page_size);
    }
    // Split: the lower half stays, the upper half moves to a new page.
    const uint32_t total = count + 1, left = total / 2, right = total - left;
    std::vector<char> rpage(tree->page_size);
    InitPage(rpage.data(), tree->page_size, tree->tree_id, level);
    std::memcpy(EntryAt(rpage.data(), esize, 0), all.data() + size_t(left) * esize,
                size_t(right) * esize);
    SetPageCount(rpage.data(), right);
    InitPage(step.page.data(), tree->page_size, tree->tree_id, level);
    std::memcpy(EntryAt(step.page.data(), esize, 0), all.data(), size_t(left) * esize);
    SetPageCount(step.page.data(), left);
    const uint32_t rblock = store->Allocate(tree->page_size);
    // If writing the right page fails, the left page on disk is still untouched.
    s = store->Write(rblock, rpage.data(), tree->page_size);
    if (s.ok()) s = store->Write(step.block, step.page.data(), tree->page_size);
    if (!s.ok()) return s;
    // The first entry of the right page becomes the separator inserted into the parent, pointing
    // at rblock.
    entry.assign(EntryAt(rpage.data(), esize, 0), n);
    child = rblock;
    if (d == 0) {  // the root split: a new root above both halves
      if (tree->height >= kMaxHeight) return CorruptAt(store->path(), step.block, "tree too deep");
      std::vector<char> root(tree->page_size);
      const size_t be = EntrySize(*tree, level + 1);
      InitPage(root.data(), tree->page_size, tree->tree_id, level + 1);
      // Entry 0 of the new root copies the first entry of the left half and points at the old
      // block; entry 1 is the separator of the right half.
      std::memcpy(EntryAt(root.data(), be, 0), EntryAt(step.page.data(), esize, 0), n);
      PutLe32(EntryAt(root.data(), be, 0) + n, step.block);
      std::memcpy(EntryAt(root.data(), be, 1), entry.data(), n);
      PutLe32(EntryAt(root.data(), be, 1) + n, rblock);
      SetPageCount(root.data(), 2);
      const uint32_t rootblock = store->Allocate(tree->page_size);
      s = store->Write(rootblock, root.data(), tree->page_size);
      if (!s.ok()) return s;
      tree->root = rootblock;
      ++tree->height;
    }
  }
  return EngineStatus::Ok();
}

EngineStatus TreeDelete(PageStore* store, TreeRef* tree, const char* composite) {
  const size_t n = tree->key_length + 4;
  if (tree->height == 0)
    return CorruptAt(store->path(), 0, "key to remove is missing from an empty order");
  std::vector<PathStep> path;
  EngineStatus s = FindPath(*store, *tree, composite, &path);
  if (!s.ok()) return s;
  const PathStep& leaf = path.back();
  // Delete needs the exact composite; FindPath's lower bound lands on it only when it is present.
  if (leaf.pos >= PageCount(leaf.page.data()) ||
      std::memcmp(EntryAt(leaf.page.data(), n, leaf.pos), composite, n) != 0)
    return CorruptAt(store->path(), leaf.block, "key to remove is missing");
  // Remove the entry; a page left empty is dropped from its parent in turn.
  size_t d = path.size() - 1;
  uint32_t remove_at = leaf.pos;
  while (true) {
    PathStep& step = path[d];
    const uint32_t level = static_cast<uint32_t>(path.size() - 1 - d);
    const size_t esize = EntrySize(*tree, level);
    const uint32_t count = PageCount(step.page.data());
    char* at = EntryAt(step.page.data(), esize, remove_at);
    // Later entries move down one slot and the freed last slot is zeroed, so the unused tail of
    // the page stays zero.
    std::memmove(at, at + esize, size_t(count - remove_at - 1) * esize);
    std::memset(EntryAt(step.page.data(), esize, count - 1), 0, esize);
    SetPageCount(step.page.data(), count - 1);
    // A page left empty is not written; the loop moves to its parent and removes the entry that
    // points at it, at the child position FindPath recorded.
    if (count - 1 > 0 || d == 0) {
      // The root itself was emptied: the tree is reset to height 0 and that page is not written.
      if (d == 0 && count - 1 == 0) {  // the whole tree is empty
        tree->root = 0;
        tree->height = 0;
        return EngineStatus::Ok();
      }
      s = store->Write(step.block, step.page.data(), tree->page_size);
      if (!s.ok()) return s;
      break;
    }
    --d;
    remove_at = path[d].pos;
  }
  // A root branch with a single child gives way to that child.
  while (tree->height > 1) {
    std::vector<char> root(tree->page_size);
    s = store->Read(*tree, tree->root, tree->height - 1, root.data());
    if (!s.ok()) return s;
    if (PageCount(root.data()) != 1) break;
    // Each pass removes one level: a height-3 tree whose root and the branch below it each have a
    // single child ends at height 1.
    tree->root = GetLe32(EntryAt(root.data(), EntrySize(*tree, tree->height - 1), 0) + n);
    --tree->height;
  }
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::index
