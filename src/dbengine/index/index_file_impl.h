// The state behind an IndexFile, shared by index_file.cpp (building, maintenance, cursors) and
// index_verify.cpp (checks). Internal to the index library. Thread safety: none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbengine/index/index_file.h"
#include "dbengine/index/index_format.h"
#include "dbengine/index/page_store.h"

namespace inxbld::dbengine::index {

// One order: its directory entry and its parsed key expression.
struct OrderState {
  DirEntry dir;
  std::shared_ptr<const expr::KeyExpression> expr;
  bool descending() const { return (dir.options & kOptionDescending) != 0; }
  bool unique() const { return (dir.options & kOptionUnique) != 0; }
  TreeRef Ref() const {
    return TreeRef{dir.page_size, dir.key_length, dir.tree_id, dir.root, dir.height};
  }
};

inline uint64_t AlignUp(uint64_t v) { return (v + kBlockSize - 1) / kBlockSize * kBlockSize; }

// Writes the stored composite of record in order o (key, inverted when descending, then the
// big-endian record number): key_length + 4 bytes at out.
void MakeComposite(const OrderState& o, uint32_t recno, const RecordView& record, char* out);
// A fresh identity for a new index file: 64 random bits, never 0.
uint64_t NewFileId(platform::Env* env);
// The readable key of a stored composite.
std::string DescribeStored(const OrderState& o, const char* stored);

struct IndexFile::Impl {
  platform::Env* env = nullptr;
  std::unique_ptr<platform::File> file;
  std::string path;
  std::vector<FieldDef> fields;
  std::shared_ptr<const collation::Collation> collation;
  FileHeader header;
  std::string header_bytes;  // block 0 exactly as on disk
  std::vector<OrderState> orders;
  std::vector<OrderInfo> infos;
  std::vector<AuxEntry> aux;  // named auxiliary data, in directory order
  // Opened for auxiliary data only: orders are carried along by their directory entries,
  // their expressions not parsed (expr stays null); no tree may be touched.
  bool raw = false;
  uint64_t size = 0;  // file length
  // The open change of record maintenance, if any (index_change.cpp).
  // Shared with the cursors opened during the change, which keep reading it.
  std::shared_ptr<PageOverlay> change;

  // Reads and checks header and directory; on failure the state is unchanged.
  EngineStatus Load();
  void RefreshInfos();
  EngineStatus ParseOrder(const DirEntry& e, OrderState* out) const;
  // Gathers, sorts and writes the trees of targets in one scan of source.
  EngineStatus Build(std::vector<OrderState*>& targets, RecordSource& source, size_t budget,
                     PageStore* store);
  // Appends the directory of next (and next_aux), syncs, rewrites the header, syncs.
  EngineStatus Commit(const std::vector<OrderState>& next, const std::vector<AuxEntry>& next_aux,
                      PageStore* store);
  // Replaces every auxiliary entry of kind with blobs, all or nothing (aux_data.cpp).
  EngineStatus ReplaceAux(uint32_t kind, const std::vector<AuxBlob>& blobs);
  EngineStatus ReadAux(uint32_t kind, std::vector<AuxBlob>* out) const;
  void Rollback(uint64_t old_size, const std::string& old_header);
  EngineStatus SaveDirectoryInPlace();
  // After a maintenance step: with a change open, keeps the new end of the pages; without
  // one, rewrites the directory and header in place. (index_change.cpp)
  EngineStatus FinishMaintenance(const PageStore& store);
  // After a failed change in place: reloads the state from the file, returns failure.
  EngineStatus Abandon(const EngineStatus& failure);
};

}  // namespace inxbld::dbengine::index
