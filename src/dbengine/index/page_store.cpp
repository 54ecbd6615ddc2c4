/*
 * Reads and writes tree pages over an optional in-memory overlay. Read takes a page from the
 * overlay when it holds the block, otherwise from the file at block * kBlockSize. It then rejects
 * the page unless it has full length, a valid checksum where enforced, the expected tree id and
 * level, and an entry count within capacity. Write seals the page and puts it in the overlay or
 * the file. Allocate only moves the end offset, and the caller writes the page later.
 */
#include "dbengine/index/page_store.h"

#include <algorithm>
#include <cstring>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_format.h"

namespace inxbld::dbengine::index {

// Platform checksum failures become corrupt-file errors; every other failure is an I/O error.
EngineStatus IoFailure(const std::string& path, const platform::Status& s) {
  if (s.code() == platform::kErrorCrc)  // damaged data: an encrypted block failing its tag
    return EngineStatus::Error(code::kCorruptFile, "Index file " + path + " is damaged: " +
                                                       s.message());
  return EngineStatus::Error(code::kIoError, "Index file " + path + " could not be accessed: " +
                                                 s.message());
}

EngineStatus PageStore::Read(const TreeRef& tree, uint32_t block, uint32_t level,
                             char* out) const {
  // Block 0 holds the file header, so no tree page can live there.
  if (block == 0) return CorruptAt(path_, block, "page reference to the header");
  size_t got = 0;
  // Without an overlay, held is a default iterator that is never compared or used.
  const auto held = overlay_ ? overlay_->pages.find(block) : std::map<uint32_t, std::string>::iterator();
  if (overlay_ && held != overlay_->pages.end()) {
    // An overlay page shorter than page_size leaves got short, so the length check below fails.
    got = std::min<size_t>(held->second.size(), tree.page_size);
    std::memcpy(out, held->second.data(), got);
  } else {
    platform::Status s = file_->Read(uint64_t(block) * kBlockSize, tree.page_size, out, &got);
    if (!s.ok()) return IoFailure(path_, s);
  }
  if (got != tree.page_size) return CorruptAt(path_, block, "file ends inside the page");
  if (kChecksumsEnforced && !PageChecksumOk(out, tree.page_size))
    return CorruptAt(path_, block, "checksum mismatch");
  if (PageTreeId(out) != tree.tree_id) return CorruptAt(path_, block, "page of another order");
  if (PageLevel(out) != level) return CorruptAt(path_, block, "page at the wrong tree level");
  const uint32_t cap = level == 0 ? LeafCapacity(tree.page_size, tree.key_length)
                                  : BranchCapacity(tree.page_size, tree.key_length);
  const uint32_t n = PageCount(out);
  if (n > cap) return CorruptAt(path_, block, "entry count out of range");
  // A leaf may hold no entries, but a branch page must point to at least one child.
  if (n == 0 && level > 0) return CorruptAt(path_, block, "empty branch page");
  return EngineStatus::Ok();
}

EngineStatus PageStore::Write(uint32_t block, char* page, uint32_t page_size) {
  SealPage(page, page_size);
  if (overlay_) {
    overlay_->pages[block].assign(page, page_size);
    return EngineStatus::Ok();
  }
  platform::Status s = file_->Write(uint64_t(block) * kBlockSize, page, page_size);
  return s.ok() ? EngineStatus::Ok() : IoFailure(path_, s);
}

uint32_t PageStore::Allocate(uint32_t page_size) {
  // Block numbers count 512-byte units: end_ 4096 gives block 8 and moves end_ to 4096 +
  // page_size. The block is exact only while end_ stays a multiple of kBlockSize.
  const uint32_t block = static_cast<uint32_t>(end_ / kBlockSize);
  end_ += page_size;
  return block;
}

}  // namespace inxbld::dbengine::index
