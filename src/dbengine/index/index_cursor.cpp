// Cursors over one order: a TreeWalker with its own PageStore view of the file, turning the
// caller's key bytes into stored form (inverted for descending orders).
#include "dbengine/index/btree.h"
#include "dbengine/index/index_file_impl.h"

namespace inxbld::dbengine::index {

struct Cursor::Impl {
  // overlay: the pages of an open change of record maintenance (null without one); the cursor
  // reads them before the file.
  Impl(platform::File* file, const std::string& path, uint64_t end, const TreeRef& ref,
       std::shared_ptr<PageOverlay> overlay)
      : overlay(std::move(overlay)), store(file, path, end, this->overlay.get()),
        walker(&store, ref), key_length(ref.key_length) {}
  std::shared_ptr<PageOverlay> overlay;
  PageStore store;
  TreeWalker walker;
  uint32_t key_length;
  bool descending = false;
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Cursor::~Cursor() = default;

EngineStatus Cursor::First() { return impl_->walker.First(); }

EngineStatus Cursor::Seek(const std::string& key) {
  std::string target = key.substr(0, impl_->key_length);
  if (impl_->descending)
    for (char& c : target) c = char(255 - uint8_t(c));
  return impl_->walker.Seek(target.data(), target.size());
}

EngineStatus Cursor::Next() { return impl_->walker.Next(); }
bool Cursor::AtEnd() const { return impl_->walker.AtEnd(); }
uint32_t Cursor::Recno() const { return GetBe32(impl_->walker.Entry() + impl_->key_length); }
std::string Cursor::Key() const { return std::string(impl_->walker.Entry(), impl_->key_length); }

EngineStatus IndexFile::OpenCursor(size_t order, std::unique_ptr<Cursor>* out) {
  const OrderState& o = impl_->orders.at(order);
  auto c = std::make_unique<Cursor::Impl>(impl_->file.get(), impl_->path, impl_->size, o.Ref(),
                                          impl_->change);
  c->descending = o.descending();
  out->reset(new Cursor(std::move(c)));
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::index
