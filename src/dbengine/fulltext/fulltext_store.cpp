/*
 * Maps a table path to its structural index file and moves the table's full-text indexes between
 * that file's auxiliary data of kind kAuxFullText and decoded FullTextIndex objects. The
 * path-based LoadStore and SaveStore first look for an IndexFile this process already has open
 * and, after Refresh, hand over to the overloads that take it; otherwise they open the file shared
 * for the one call. Decode and Encode turn AuxBlob lists into NamedIndex lists and back, keeping
 * their order.
 */
#include "dbengine/fulltext/fulltext_store.h"

#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine::fulltext {
namespace {

EngineStatus FromPlatform(const platform::Status& s, const std::string& what) {
  // A sharing violation becomes kTableInUse and every other platform failure becomes kIoError,
  // with the operation and path put before the platform message.
  const uint32_t c = s.code() == platform::kErrorSharingViolation ? code::kTableInUse : code::kIoError;
  return EngineStatus::Error(c, what + ": " + s.message());
}

std::string WithExtension(const std::string& table_path, const char* ext) {
  const size_t slash = table_path.find_last_of("/\\");
  const size_t dot = table_path.rfind('.');
  // A dot counts as the extension only after the last slash or backslash: "dir.v2/tbl" gets ".Adi"
  // appended, while "dir/tbl.dbf" becomes "dir/tbl.Adi".
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? table_path.substr(0, dot) : table_path) + ext;
}

EngineStatus Decode(const std::string& path, std::vector<index::AuxBlob> blobs,
                    const std::shared_ptr<const collation::Collation>& collation,
                    std::vector<NamedIndex>* out) {
  std::vector<NamedIndex> indexes;
  for (index::AuxBlob& b : blobs) {
    NamedIndex n;
    n.name = b.name;
    EngineStatus s = FullTextIndex::Decode(b.bytes, path + " index " + n.name, collation, &n.index);
    // The first damaged blob ends the load; the indexes decoded so far are dropped and *out keeps
    // its old value.
    if (!s.ok()) return s;
    indexes.push_back(std::move(n));
  }
  *out = std::move(indexes);
  return EngineStatus::Ok();
}

std::vector<index::AuxBlob> Encode(const std::vector<NamedIndex>& indexes) {
  std::vector<index::AuxBlob> blobs;
  for (const NamedIndex& n : indexes) blobs.push_back({n.name, n.index->Encode()});
  return blobs;
}

}  // namespace

std::string StorePathFor(const std::string& table_path) { return WithExtension(table_path, ".Ftx"); }
std::string IndexPathFor(const std::string& table_path) { return WithExtension(table_path, ".Adi"); }

EngineStatus LoadStore(platform::Env* env, const std::string& table_path,
                       std::shared_ptr<const collation::Collation> collation,
                       std::vector<NamedIndex>* out) {
  const std::string path = env->FindCaseInsensitive(IndexPathFor(table_path));
  // An open IndexFile is refreshed before use; a failed refresh is returned without reading
  // anything.
  if (index::IndexFile* open = index::IndexFile::FindOpen(path)) {
    EngineStatus s = open->Refresh();
    return s.ok() ? LoadStore(*open, std::move(collation), out) : s;
  }
  // A table without an index file has no full-text indexes: an empty result and success.
  if (!env->FileExists(path)) {
    out->clear();
    return EngineStatus::Ok();
  }
  std::unique_ptr<platform::File> f;
  platform::Status ps = env->OpenFile(path, platform::AccessMode::kRead, platform::ShareMode::kShared,
                                      platform::Disposition::kOpenExisting, &f);
  if (!ps.ok()) return FromPlatform(ps, "opening " + path);
  std::vector<index::AuxBlob> blobs;
  EngineStatus s = index::IndexFile::ReadAuxOfFile(env, std::move(f), index::kAuxFullText, &blobs);
  if (!s.ok()) return s;
  return Decode(path, std::move(blobs), collation, out);
}

EngineStatus SaveStore(platform::Env* env, const std::string& table_path,
                       const std::vector<NamedIndex>& indexes) {
  const std::string path = env->FindCaseInsensitive(IndexPathFor(table_path));
  if (index::IndexFile* open = index::IndexFile::FindOpen(path)) {
    EngineStatus s = open->Refresh();
    return s.ok() ? SaveStore(open, indexes) : s;
  }
  const bool exists = env->FileExists(path);
  // With nothing to store and no file, the file is left absent rather than created empty.
  if (!exists && indexes.empty()) return EngineStatus::Ok();
  std::unique_ptr<platform::File> f;
  platform::Status ps = env->OpenFile(
      path, platform::AccessMode::kReadWrite, platform::ShareMode::kShared,
      exists ? platform::Disposition::kOpenExisting : platform::Disposition::kCreateNew, &f);
  if (!ps.ok()) return FromPlatform(ps, (exists ? "opening " : "creating ") + path);
  // An existing file is rewritten through a raw handle opened for this call only.
  if (exists) return index::IndexFile::ReplaceAuxOfFile(env, std::move(f), index::kAuxFullText, Encode(indexes));
  // A new index file: an empty one (no orders, so no fields needed) that then takes the data.
  std::unique_ptr<index::IndexFile> file;
  EngineStatus s = index::IndexFile::Create(env, std::move(f), {}, nullptr, &file);
  if (s.ok()) s = file->ReplaceAux(index::kAuxFullText, Encode(indexes));
  // The IndexFile is released before any delete so that its handle no longer holds the file.
  file.reset();
  // Creating the file or its first write failed: the half-made file is removed so the table again
  // has none.
  if (!s.ok()) env->DeleteFile(path);
  return s;
}

EngineStatus LoadStore(const index::IndexFile& file,
                       std::shared_ptr<const collation::Collation> collation,
                       std::vector<NamedIndex>* out) {
  std::vector<index::AuxBlob> blobs;
  EngineStatus s = file.ReadAux(index::kAuxFullText, &blobs);
  if (!s.ok()) return s;
  return Decode(file.Path(), std::move(blobs), collation, out);
}

EngineStatus SaveStore(index::IndexFile* file, const std::vector<NamedIndex>& indexes) {
  return file->ReplaceAux(index::kAuxFullText, Encode(indexes));
}

}  // namespace inxbld::dbengine::fulltext
