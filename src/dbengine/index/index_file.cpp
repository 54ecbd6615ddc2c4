// The index file as a whole: loading and checking header and directory, building orders in
// bulk with an all-or-nothing commit, and keeping orders current as records come and go.
// Byte layout: index_format.h.
//
// Commit of a build (CreateOrder, ReindexAll):
//   1. new tree pages are appended past the old end of the file (never over live data);
//   2. the new directory is appended after them;
//   3. the file is synced, then the header (block 0) is rewritten to point at the new
//      directory, and synced again.
//   On any failure the header is put back as it was and the file truncated to its old
//   length, so the file is byte-for-byte what it was. The pages of the replaced trees stay
//   behind as unused space.
#include "dbengine/index/index_file.h"

#include "dbengine/index/index_file_impl.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "dbengine/common/error_codes.h"
#include "dbengine/common/text_case.h"
#include "dbengine/index/btree.h"
#include "dbengine/index/index_format.h"
#include "dbengine/index/page_store.h"

namespace inxbld::dbengine::index {

// Accepts exactly the five powers of two from 512 to 8192. Load applies it to every directory
// entry, and CreateOrder and ReindexAll apply it before any page is built.
bool IsValidPageSize(uint32_t p) {
  return p == 512 || p == 1024 || p == 2048 || p == 4096 || p == 8192;
}

namespace {

// Builds the kUniqueKeyViolation error. The key is shown through DescribeStored, so a descending
// order's inverted bytes appear in the caller's form.
EngineStatus Duplicate(const OrderState& o, const std::string& path, const char* stored) {
  return EngineStatus::Error(code::kUniqueKeyViolation,
                             "Unique order \"" + o.dir.tag + "\" of index file " + path +
                                 " already holds the key \"" + DescribeStored(o, stored) + "\".");
}

}  // namespace

// Fills out with key_length key bytes followed by the record number as 4 big-endian bytes, so out
// needs key_length + 4 bytes. Descending orders store each key byte as 255 - b (0x41 becomes
// 0xBE), so ascending memcmp order walks keys in reverse. The record number is not inverted, so
// equal keys still follow ascending record numbers. Big-endian makes memcmp order them
// numerically: recno 1 (00 00 00 01) sorts before 256 (00 00 01 00).
void MakeComposite(const OrderState& o, uint32_t recno, const RecordView& record, char* out) {
  const uint32_t k = o.dir.key_length;
  o.expr->Evaluate(record, out);
  if (o.descending())
    for (uint32_t i = 0; i < k; ++i) out[i] = char(255 - uint8_t(out[i]));
  PutBe32(out + k, recno);
}

// Undoes the descending inversion on a copy of the key bytes only (the trailing record number is
// left out) before handing them to Describe.
std::string DescribeStored(const OrderState& o, const char* stored) {
  std::string key(stored, o.dir.key_length);
  if (o.descending())
    for (char& c : key) c = char(255 - uint8_t(c));
  return o.expr->Describe(key.data());
}

// Parses against this file's fields and collation; on a parse error out is left untouched. The
// whole DirEntry is copied, so callers change only the fields they mean to replace.
EngineStatus IndexFile::Impl::ParseOrder(const DirEntry& e, OrderState* out) const {
  std::unique_ptr<expr::KeyExpression> parsed;
  EngineStatus s = expr::KeyExpression::Parse(e.expression, fields, collation, &parsed);
  if (!s.ok()) return s;
  out->expr = std::move(parsed);
  out->dir = e;
  return EngineStatus::Ok();
}

// Validates the header, directory, auxiliary entries and every order before assigning header,
// header_bytes, orders and aux, so a failing check leaves those as they were; only size is updated
// early, by the first call.
EngineStatus IndexFile::Impl::Load() {
  platform::Status ps = file->Size(&size);
  if (!ps.ok()) return IoFailure(path, ps);
  if (size < kBlockSize) return CorruptAt(path, 0, "file shorter than its header");
  std::string block(kBlockSize, '\0');
  size_t got = 0;
  ps = file->Read(0, kBlockSize, block.data(), &got);
  if (!ps.ok()) return IoFailure(path, ps);
  if (got != kBlockSize) return CorruptAt(path, 0, "file shorter than its header");
  FileHeader h;
  EngineStatus s = DecodeHeader(path, block.data(), &h);
  if (!s.ok()) return s;
  std::vector<DirEntry> dir;
  std::vector<AuxEntry> extra;
  // A directory block of 0 means no directory: dir and extra stay empty, and the file loads with
  // no orders and no auxiliary data.
  if (h.directory_block != 0) {
    const uint64_t at = uint64_t(h.directory_block) * kBlockSize;
    // The bound is computed in 64 bits, so a large block number times kBlockSize cannot wrap past
    // the file size.
    if (at + h.directory_length > size)
      return CorruptAt(path, h.directory_block, "file ends inside the directory");
    std::string bytes(h.directory_length, '\0');
    ps = file->Read(at, bytes.size(), bytes.data(), &got);
    if (!ps.ok()) return IoFailure(path, ps);
    if (got != bytes.size()) return CorruptAt(path, h.directory_block, "directory cut short");
    s = DecodeDirectory(path, h.directory_block, h.version, bytes, &dir, &extra);
    if (!s.ok()) return s;
  }
  for (const AuxEntry& a : extra) {
    // Block 0 would lie on the header. That case is reported at the directory's block because the
    // bad entry is stored there.
    if (a.block == 0 || uint64_t(a.block) * kBlockSize + a.length > size)
      return CorruptAt(path, a.block == 0 ? h.directory_block : a.block,
                       "auxiliary data \"" + a.name + "\" lies outside the file");
  }
  std::vector<OrderState> loaded;
  for (const DirEntry& e : dir) {
    auto bad = [&](const std::string& what) {
      return CorruptAt(path, h.directory_block, "order \"" + e.tag + "\": " + what);
    };
    if (!IsValidPageSize(e.page_size)) return bad("invalid page size");
    // Root and height must both be zero (an empty tree) or both nonzero. A height above kMaxHeight
    // is rejected, so a walk's path stays bounded.
    if ((e.root == 0) != (e.height == 0) || e.height > kMaxHeight) return bad("invalid root");
    // Only the root page is checked against the file end here; deeper pages are met later when a
    // walk reads them.
    if (e.root != 0 && uint64_t(e.root) * kBlockSize + e.page_size > size)
      return CorruptAt(path, e.root, "file ends inside the page");
    if (e.height == 0 && e.key_count != 0) return bad("keys counted in an empty tree");
    OrderState o;
    // In raw mode the expression is not parsed: o.expr stays empty and only the directory fields
    // are kept.
    if (raw) {
      o.dir = e;
      loaded.push_back(std::move(o));
      continue;
    }
    s = ParseOrder(e, &o);
    if (!s.ok()) return s;
    // Composites are key_length + 4 bytes and trees compare that many bytes, so the expression
    // must still yield the stored length.
    if (o.expr->KeyLength() != e.key_length) return bad("key length does not match");
    // Uses the same branch-capacity floor of two that CreateOrder and ReindexAll apply before
    // building.
    if (BranchCapacity(e.page_size, e.key_length) < 2) return bad("key too long for its pages");
    loaded.push_back(std::move(o));
  }
  header = h;
  header_bytes = std::move(block);
  orders = std::move(loaded);
  aux = std::move(extra);
  RefreshInfos();
  return EngineStatus::Ok();
}

// Orders() returns infos by reference. It is rebuilt from scratch after every change to orders or
// their key counts, so elements a caller held may be replaced.
void IndexFile::Impl::RefreshInfos() {
  infos.clear();
  for (const OrderState& o : orders)
    infos.push_back(OrderInfo{o.dir.tag, o.dir.expression, o.dir.options, o.dir.page_size,
                              o.dir.key_count, o.dir.key_length});
}

// Appends the padded directory through store->Allocate, past every new tree page. The header
// records the unpadded length.
EngineStatus IndexFile::Impl::Commit(const std::vector<OrderState>& next,
                                     const std::vector<AuxEntry>& next_aux, PageStore* store) {
  std::vector<DirEntry> dir;
  for (const OrderState& o : next) dir.push_back(o.dir);
  std::string bytes = EncodeDirectory(dir, next_aux);
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  bytes.resize(AlignUp(bytes.size()), '\0');
  const uint32_t block = store->Allocate(static_cast<uint32_t>(bytes.size()));
  platform::Status ps = file->Write(uint64_t(block) * kBlockSize, bytes.data(), bytes.size());
  // The directory is synced before the header is written, so the header never points at a
  // directory that is not yet on disk.
  if (ps.ok()) ps = file->Sync();
  if (!ps.ok()) return IoFailure(path, ps);
  FileHeader h = header;
  h.directory_block = block;
  h.directory_length = length;
  // A commit stamps kFormatVersion, whereas SaveDirectoryInPlace keeps the version the file was
  // loaded with.
  h.version = kFormatVersion;
  // Bumping the counter changes the header bytes, which is what Refresh compares to notice that
  // the file was rewritten.
  ++h.change_counter;
  const std::string hb = EncodeHeader(h);
  ps = file->Write(0, hb.data(), hb.size());
  if (ps.ok()) ps = file->Sync();
  if (!ps.ok()) return IoFailure(path, ps);
  // Memory is updated only after both syncs succeeded; the orders themselves are assigned by the
  // caller. size becomes the end of the appended region.
  header = h;
  header_bytes = hb;
  aux = next_aux;
  size = store->end();
  return EngineStatus::Ok();
}

// Writes the old header first, then truncates away the appended pages and directory. Every status
// is ignored.
void IndexFile::Impl::Rollback(uint64_t old_size, const std::string& old_header) {
  // Best effort: the error that brought us here is what the caller reports.
  file->Write(0, old_header.data(), old_header.size());
  file->Truncate(old_size);
  file->Sync();
}

// Load's own status is discarded; the caller always gets failure back.
EngineStatus IndexFile::Impl::Abandon(const EngineStatus& failure) {
  // What is in memory may be ahead of the file now; take the file's word for it. Without an
  // open change the file itself may be half-changed: Verify reports what does not match.
  // An open change is dropped whole: its earlier steps cannot be told from this one's.
  change.reset();
  Load();
  RefreshInfos();
  return failure;
}

// Writes the directory, then the header, with no sync here: WriteChange syncs afterwards. size is
// re-read from the file so that Refresh compares against the real length after tree pages were
// written.
EngineStatus IndexFile::Impl::SaveDirectoryInPlace() {
  std::vector<DirEntry> dir;
  for (const OrderState& o : orders) dir.push_back(o.dir);
  // Same layout as on disk, so the directory keeps its length and fits where it is.
  const std::string bytes = EncodeDirectory(dir, aux, header.version);
  FileHeader h = header;
  ++h.change_counter;
  const std::string hb = EncodeHeader(h);
  platform::Status ps =
      file->Write(uint64_t(header.directory_block) * kBlockSize, bytes.data(), bytes.size());
  if (ps.ok()) ps = file->Write(0, hb.data(), hb.size());
  if (!ps.ok()) return IoFailure(path, ps);
  header = h;
  header_bytes = hb;
  platform::Status sz = file->Size(&size);
  if (!sz.ok()) return IoFailure(path, sz);
  return EngineStatus::Ok();
}

// --- IndexFile -----------------------------------------------------------------------------

namespace {

// Every IndexFile of the process, oldest first, for FindOpen.
// Both are never destroyed: engines and tables may still close index files while static
// objects are torn down at process exit.
std::mutex& OpenFilesMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}
std::vector<IndexFile*>& OpenFiles() {
  static auto* files = new std::vector<IndexFile*>();
  return *files;
}

}  // namespace

// Registers this handle for FindOpen; the destructor removes it under the same mutex.
IndexFile::IndexFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  std::lock_guard<std::mutex> lock(OpenFilesMutex());
  OpenFiles().push_back(this);
}

IndexFile::~IndexFile() {
  std::lock_guard<std::mutex> lock(OpenFilesMutex());
  auto& files = OpenFiles();
  files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

// Searches newest first, so the most recently opened handle for a path wins. Paths are compared as
// exact strings. The lock is released on return, so the caller must keep the returned file alive
// while using it.
IndexFile* IndexFile::FindOpen(const std::string& path) {
  std::lock_guard<std::mutex> lock(OpenFilesMutex());
  const auto& files = OpenFiles();
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if ((*it)->impl_->path == path) return *it;
  return nullptr;
}

// A null collation falls back to Collation::Binary().
static std::unique_ptr<IndexFile::Impl> MakeImpl(
    platform::Env* env, std::unique_ptr<platform::File> file, std::vector<FieldDef> fields,
    std::shared_ptr<const collation::Collation> collation) {
  auto impl = std::make_unique<IndexFile::Impl>();
  impl->env = env;
  // The path is taken before the file is moved into impl.
  impl->path = file->Path();
  impl->file = std::move(file);
  impl->fields = std::move(fields);
  impl->collation = collation ? std::move(collation) : collation::Collation::Binary();
  return impl;
}

// Discards whatever the file held, writes a fresh header carrying a new file id, syncs it, then
// reads it back through Load to fill the in-memory state.
EngineStatus IndexFile::Create(platform::Env* env, std::unique_ptr<platform::File> file,
                               std::vector<FieldDef> fields,
                               std::shared_ptr<const collation::Collation> collation,
                               std::unique_ptr<IndexFile>* out) {
  auto impl = MakeImpl(env, std::move(file), std::move(fields), std::move(collation));
  FileHeader fresh;
  fresh.file_id = NewFileId(env);
  const std::string hb = EncodeHeader(fresh);
  platform::Status ps = impl->file->Truncate(0);
  if (ps.ok()) ps = impl->file->Write(0, hb.data(), hb.size());
  if (ps.ok()) ps = impl->file->Sync();
  if (!ps.ok()) return IoFailure(impl->path, ps);
  EngineStatus s = impl->Load();
  if (!s.ok()) return s;
  out->reset(new IndexFile(std::move(impl)));
  return EngineStatus::Ok();
}

EngineStatus IndexFile::Open(platform::Env* env, std::unique_ptr<platform::File> file,
                             std::vector<FieldDef> fields,
                             std::shared_ptr<const collation::Collation> collation,
                             std::unique_ptr<IndexFile>* out) {
  auto impl = MakeImpl(env, std::move(file), std::move(fields), std::move(collation));
  EngineStatus s = impl->Load();
  if (!s.ok()) return s;
  out->reset(new IndexFile(std::move(impl)));
  return EngineStatus::Ok();
}

const std::string& IndexFile::Path() const { return impl_->path; }

// Refresh is a cheap check: the whole header block and the file size are compared with what was
// last loaded. Every commit and in-place save bumps change_counter, so either one changes the
// bytes. A short read or any difference triggers a full Load.
EngineStatus IndexFile::Refresh() {
  // While a change is open its owner holds the table's update lock: nobody else wrote, and
  // what is in memory is ahead of the file.
  if (impl_->change) return EngineStatus::Ok();
  std::string block(kBlockSize, '\0');
  size_t got = 0;
  platform::Status ps = impl_->file->Read(0, kBlockSize, block.data(), &got);
  if (!ps.ok()) return IoFailure(impl_->path, ps);
  uint64_t size = 0;
  ps = impl_->file->Size(&size);
  if (!ps.ok()) return IoFailure(impl_->path, ps);
  if (got == kBlockSize && block == impl_->header_bytes && size == impl_->size)
    return EngineStatus::Ok();
  return impl_->Load();
}

const std::vector<OrderInfo>& IndexFile::Orders() const { return impl_->infos; }

// Tags match case-insensitively; the first match is returned, or -1 when none matches.
int IndexFile::FindOrder(const std::string& tag) const {
  for (size_t i = 0; i < impl_->orders.size(); ++i)
    if (EqualsNoCase(impl_->orders[i].dir.tag, tag)) return static_cast<int>(i);
  return -1;
}

const expr::KeyExpression& IndexFile::Expression(size_t order) const {
  return *impl_->orders.at(order).expr;
}

// Options are masked to unique and descending, and compound is derived from the expression's
// segment count. An order with the same tag, ignoring case, is replaced at its position and its
// old pages stay behind.
EngineStatus IndexFile::CreateOrder(const std::string& tag, const std::string& expression,
                                    uint32_t options, uint32_t page_size, RecordSource& source,
                                    size_t sort_budget) {
  Impl& m = *impl_;
  if (page_size == 0) page_size = kDefaultPageSize;
  if (!IsValidPageSize(page_size))
    return EngineStatus::Error(code::kInvalidArgument,
                               "Index page size " + std::to_string(page_size) +
                                   " is not 512, 1024, 2048, 4096 or 8192.");
  if (tag.empty() || tag.size() > kMaxTagLength)
    return EngineStatus::Error(code::kInvalidArgument,
                               "Index order name \"" + tag + "\" is empty or too long.");
  if (expression.size() > kMaxExpressionLength)
    return EngineStatus::Error(code::kInvalidExpression,
                               "Key expression of " + std::to_string(expression.size()) +
                                   " bytes is longer than the " +
                                   std::to_string(kMaxExpressionLength) + " an index file holds.");
  OrderState fresh;
  DirEntry e;
  e.tag = tag;
  e.expression = expression;
  e.page_size = page_size;
  EngineStatus s = m.ParseOrder(e, &fresh);
  if (!s.ok()) return s;
  fresh.dir.key_length = static_cast<uint32_t>(fresh.expr->KeyLength());
  fresh.dir.options = options & (kOptionUnique | kOptionDescending);
  if (fresh.expr->SegmentCount() > 1) fresh.dir.options |= kOptionCompound;
  if (BranchCapacity(page_size, fresh.dir.key_length) < 2)
    return EngineStatus::Error(code::kInvalidArgument,
                               "Key of " + std::to_string(fresh.dir.key_length) +
                                   " bytes of \"" + expression + "\" does not fit index pages of " +
                                   std::to_string(page_size) + " bytes.");
  fresh.dir.tree_id = m.header.next_tree_id;

  // The PageStore starts at AlignUp(old_size), so new pages never overlap existing bytes, even a
  // partial last block. old_size and old_header are what Rollback restores.
  const uint64_t old_size = m.size;
  const std::string old_header = m.header_bytes;
  PageStore store(m.file.get(), m.path, AlignUp(old_size));
  std::vector<OrderState*> targets{&fresh};
  s = m.Build(targets, source, sort_budget, &store);
  if (s.ok()) {
    std::vector<OrderState> next = m.orders;
    auto same = std::find_if(next.begin(), next.end(), [&](const OrderState& o) {
      return EqualsNoCase(o.dir.tag, tag);
    });
    if (same != next.end()) *same = std::move(fresh);
    else next.push_back(std::move(fresh));
    // next_tree_id is advanced before Commit so the committed header carries it, and it is put
    // back if Commit fails.
    ++m.header.next_tree_id;
    s = m.Commit(next, m.aux, &store);
    if (s.ok()) {
      m.orders = std::move(next);
      m.RefreshInfos();
      return s;
    }
    --m.header.next_tree_id;
  }
  // Reached when either Build or Commit fails.
  m.Rollback(old_size, old_header);
  return s;
}

// Rebuilds every order in one Build over source. A page_size of 0 keeps each order's own size.
// Tree ids are consecutive: with next_tree_id 7 and three orders, they get 7, 8 and 9, and the
// header moves to 10. Every check runs before anything is written.
EngineStatus IndexFile::ReindexAll(uint32_t page_size, RecordSource& source,
                                   size_t sort_budget) {
  Impl& m = *impl_;
  if (m.orders.empty()) return EngineStatus::Ok();
  if (page_size != 0 && !IsValidPageSize(page_size))
    return EngineStatus::Error(code::kInvalidArgument,
                               "Index page size " + std::to_string(page_size) +
                                   " is not 512, 1024, 2048, 4096 or 8192.");
  std::vector<OrderState> next;
  for (const OrderState& o : m.orders) {
    OrderState n;
    EngineStatus s = m.ParseOrder(o.dir, &n);
    if (!s.ok()) return s;
    if (page_size != 0) n.dir.page_size = page_size;
    if (BranchCapacity(n.dir.page_size, n.dir.key_length) < 2)
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Key of order \"" + o.dir.tag + "\" does not fit index pages of " +
                                     std::to_string(n.dir.page_size) + " bytes.");
    n.dir.tree_id = m.header.next_tree_id + static_cast<uint32_t>(next.size());
    next.push_back(std::move(n));
  }
  const uint64_t old_size = m.size;
  const std::string old_header = m.header_bytes;
  // old_h restores the in-memory header, including next_tree_id, if Commit fails.
  const FileHeader old_h = m.header;
  PageStore store(m.file.get(), m.path, AlignUp(old_size));
  std::vector<OrderState*> targets;
  for (OrderState& o : next) targets.push_back(&o);
  EngineStatus s = m.Build(targets, source, sort_budget, &store);
  if (s.ok()) {
    m.header.next_tree_id += static_cast<uint32_t>(next.size());
    s = m.Commit(next, m.aux, &store);
    if (s.ok()) {
      m.orders = std::move(next);
      m.RefreshInfos();
      return s;
    }
    m.header = old_h;
  }
  m.Rollback(old_size, old_header);
  return s;
}

// All composites are computed before any tree changes. Pages are read and written through the open
// change's overlay when one exists, starting at overlay->end.
EngineStatus IndexFile::InsertRecordKeys(uint32_t recno, const RecordView& record) {
  Impl& m = *impl_;
  if (m.orders.empty()) return EngineStatus::Ok();
  std::vector<std::string> composites;
  for (const OrderState& o : m.orders) {
    std::string c(o.dir.key_length + 4, '\0');
    MakeComposite(o, recno, record, c.data());
    composites.push_back(std::move(c));
  }
  PageOverlay* overlay = m.change.get();
  PageStore store(m.file.get(), m.path, overlay ? overlay->end : AlignUp(m.size), overlay);
  // Every unique order is checked before anything is written.
  for (size_t i = 0; i < m.orders.size(); ++i) {
    const OrderState& o = m.orders[i];
    if (!o.unique()) continue;
    TreeWalker w(&store, o.Ref());
    // The seek compares only the key_length key bytes, not the record number, so any entry with
    // the same key matches whatever its record number. The first entry at or above the key is
    // equal only when the key is present.
    EngineStatus s = w.Seek(composites[i].data(), o.dir.key_length);
    if (!s.ok()) return s;
    if (!w.AtEnd() && std::memcmp(w.Entry(), composites[i].data(), o.dir.key_length) == 0)
      return Duplicate(o, m.path, composites[i].data());
  }
  for (size_t i = 0; i < m.orders.size(); ++i) {
    OrderState& o = m.orders[i];
    TreeRef ref = o.Ref();
    EngineStatus s = TreeInsert(&store, &ref, composites[i].data());
    // A failure here may come after earlier orders were already changed, so Abandon reloads from
    // the file and drops any open change.
    if (!s.ok()) return m.Abandon(s);
    o.dir.root = ref.root;
    o.dir.height = ref.height;
    ++o.dir.key_count;
  }
  // With an open change, this only records the new end and marks the change pending; otherwise the
  // directory and header are written in place.
  return m.FinishMaintenance(store);
}

// record must match the contents that were indexed, since composites are recomputed from it. A
// missing composite fails TreeDelete and goes through Abandon. No uniqueness check is needed for
// removal.
EngineStatus IndexFile::DeleteRecordKeys(uint32_t recno, const RecordView& record) {
  Impl& m = *impl_;
  if (m.orders.empty()) return EngineStatus::Ok();
  PageOverlay* overlay = m.change.get();
  PageStore store(m.file.get(), m.path, overlay ? overlay->end : AlignUp(m.size), overlay);
  for (OrderState& o : m.orders) {
    std::string c(o.dir.key_length + 4, '\0');
    MakeComposite(o, recno, record, c.data());
    TreeRef ref = o.Ref();
    EngineStatus s = TreeDelete(&store, &ref, c.data());
    if (!s.ok()) return m.Abandon(s);
    o.dir.root = ref.root;
    o.dir.height = ref.height;
    --o.dir.key_count;
  }
  return m.FinishMaintenance(store);
}

}  // namespace inxbld::dbengine::index
