// Changes of record maintenance held in memory until their owner has journaled what they will
// overwrite: the pages InsertRecordKeys and DeleteRecordKeys alter go to a PageOverlay, the
// directory and header stay in memory, and WriteChange puts everything in place at once.
//
// Order of WriteChange: every changed page (new ones past the old end, then the changed ones
// in place), the directory in place, the header, then a sync. The caller's journal holds the
// original bytes of everything written within the old length, and that length, so a stop at
// any write is undone by writing them back and truncating.
#include "dbengine/index/index_file.h"

#include "dbengine/index/index_file_impl.h"

namespace inxbld::dbengine::index {

uint64_t NewFileId(platform::Env* env) {
  uint64_t id = 0;
  while (id == 0) {
    id = uint64_t(env->Random(0xFFFF'FFFFu)) << 32 | env->Random(0xFFFF'FFFFu);
    // Mixed with the clock, so two processes seeded alike still differ.
    id ^= uint64_t(env->TickCount()) * 0x9E37'79B9'7F4A'7C15ull;
  }
  return id;
}

EngineStatus IndexFile::Impl::FinishMaintenance(const PageStore& store) {
  if (change) {
    change->end = store.end();
    change->changed = true;
    RefreshInfos();
    return EngineStatus::Ok();
  }
  EngineStatus s = SaveDirectoryInPlace();
  if (!s.ok()) return Abandon(s);
  RefreshInfos();
  return s;
}

void IndexFile::BeginChange() {
  Impl& m = *impl_;
  m.change = std::make_shared<PageOverlay>();
  m.change->base_size = m.size;
  m.change->end = AlignUp(m.size);
}

bool IndexFile::ChangeOpen() const { return impl_->change != nullptr; }

bool IndexFile::ChangePending() const { return impl_->change && impl_->change->changed; }

uint64_t IndexFile::FileId() const { return impl_->header.file_id; }

EngineStatus IndexFile::ChangeOriginals(std::vector<SavedBytes>* out, uint64_t* base_size) const {
  const Impl& m = *impl_;
  out->clear();
  *base_size = m.change ? m.change->base_size : m.size;
  if (!ChangePending()) return EngineStatus::Ok();
  auto save = [&](uint64_t offset, size_t n) {
    SavedBytes b{offset, std::string(n, '\0')};
    size_t got = 0;
    platform::Status ps = m.file->Read(offset, n, b.bytes.data(), &got);
    if (!ps.ok()) return IoFailure(m.path, ps);
    b.bytes.resize(got);
    out->push_back(std::move(b));
    return EngineStatus::Ok();
  };
  for (const auto& [block, page] : m.change->pages) {
    const uint64_t at = uint64_t(block) * kBlockSize;
    if (at >= m.change->base_size) continue;  // new: the truncation takes it away
    EngineStatus s = save(at, page.size());
    if (!s.ok()) return s;
  }
  EngineStatus s = save(uint64_t(m.header.directory_block) * kBlockSize, m.header.directory_length);
  if (s.ok()) s = save(0, kBlockSize);
  return s;
}

EngineStatus IndexFile::WriteChange() {
  Impl& m = *impl_;
  if (!m.change) return EngineStatus::Ok();
  std::shared_ptr<PageOverlay> change = std::move(m.change);
  if (!change->changed) return EngineStatus::Ok();
  // New pages first (in block order they extend the file without gaps), then those in place.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [block, page] : change->pages) {
      const bool fresh = uint64_t(block) * kBlockSize >= change->base_size;
      if (fresh != (pass == 0)) continue;
      platform::Status ps = m.file->Write(uint64_t(block) * kBlockSize, page.data(), page.size());
      if (!ps.ok()) return m.Abandon(IoFailure(m.path, ps));
    }
  }
  EngineStatus s = m.SaveDirectoryInPlace();
  if (!s.ok()) return m.Abandon(s);
  platform::Status ps = m.file->Sync();
  if (!ps.ok()) return m.Abandon(IoFailure(m.path, ps));
  return EngineStatus::Ok();
}

EngineStatus IndexFile::DropChange() {
  Impl& m = *impl_;
  m.change.reset();
  EngineStatus s = m.Load();
  m.RefreshInfos();
  return s;
}

EngineStatus IndexFile::Restore(const std::vector<SavedBytes>& saved, uint64_t size) {
  Impl& m = *impl_;
  m.change.reset();
  platform::Status ps;
  for (const SavedBytes& b : saved) {
    ps = m.file->Write(b.offset, b.bytes.data(), b.bytes.size());
    if (!ps.ok()) return IoFailure(m.path, ps);
  }
  ps = m.file->Truncate(size);
  if (ps.ok()) ps = m.file->Sync();
  if (!ps.ok()) return IoFailure(m.path, ps);
  return m.Load();
}

}  // namespace inxbld::dbengine::index
