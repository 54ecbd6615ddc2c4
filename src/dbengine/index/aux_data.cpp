// Auxiliary data of the index file: named byte strings kept beside the orders (full-text
// indexes). Layout (index_format.h):
//   directory entry: 2 kind | 2 entry version (1) | 2 name length | name | 4 data block |
//                    4 data length | 4 CRC-32 of the data
//   data, at its block: the bytes, padded with zeros to whole blocks.
// Replacing data of a kind writes the new data past the old end of the file, then a new
// directory, then the header, each step synced; a failure puts the header back and truncates
// to the old length. Data of other kinds and the orders are carried over untouched.
#include "dbengine/index/index_file.h"

#include <algorithm>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_file_impl.h"

namespace inxbld::dbengine::index {

EngineStatus IndexFile::Impl::ReadAux(uint32_t kind, std::vector<AuxBlob>* out) const {
  std::vector<AuxBlob> found;
  for (const AuxEntry& a : aux) {
    if (a.kind != kind) continue;
    AuxBlob b{a.name, std::string(a.length, '\0')};
    size_t got = 0;
    if (a.length > 0) {
      platform::Status ps = file->Read(uint64_t(a.block) * kBlockSize, a.length, b.bytes.data(), &got);
      if (!ps.ok()) return IoFailure(path, ps);
    }
    if (got != a.length) return CorruptAt(path, a.block, "file ends inside auxiliary data");
    if (kChecksumsEnforced && Crc32(b.bytes.data(), b.bytes.size()) != a.crc)
      return CorruptAt(path, a.block, "auxiliary data \"" + a.name + "\": checksum mismatch");
    found.push_back(std::move(b));
  }
  *out = std::move(found);
  return EngineStatus::Ok();
}

EngineStatus IndexFile::Impl::ReplaceAux(uint32_t kind, const std::vector<AuxBlob>& blobs) {
  for (const AuxBlob& b : blobs) {
    if (b.name.empty() || b.name.size() > kMaxTagLength)
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Auxiliary data name \"" + b.name + "\" is empty or too long.");
    if (b.bytes.size() > 0xFFFFFFF0u)
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Auxiliary data \"" + b.name + "\" is too large.");
  }
  std::vector<AuxEntry> next;
  for (const AuxEntry& a : aux)
    if (a.kind != kind) next.push_back(a);
  const uint64_t old_size = size;
  const std::string old_header = header_bytes;
  PageStore store(file.get(), path, AlignUp(old_size));
  EngineStatus s;
  for (const AuxBlob& b : blobs) {
    std::string padded = b.bytes;
    padded.resize(AlignUp(std::max<size_t>(padded.size(), 1)), '\0');
    AuxEntry e;
    e.kind = kind;
    e.name = b.name;
    e.length = static_cast<uint32_t>(b.bytes.size());
    e.crc = Crc32(b.bytes.data(), b.bytes.size());
    e.block = store.Allocate(static_cast<uint32_t>(padded.size()));
    platform::Status ps = file->Write(uint64_t(e.block) * kBlockSize, padded.data(), padded.size());
    if (!ps.ok()) {
      s = IoFailure(path, ps);
      break;
    }
    next.push_back(std::move(e));
  }
  if (s.ok()) s = Commit(orders, next, &store);
  if (!s.ok()) Rollback(old_size, old_header);
  return s;
}

std::vector<std::string> IndexFile::AuxNames(uint32_t kind) const {
  std::vector<std::string> names;
  for (const AuxEntry& a : impl_->aux)
    if (a.kind == kind) names.push_back(a.name);
  return names;
}

EngineStatus IndexFile::ReadAux(uint32_t kind, std::vector<AuxBlob>* out) const {
  return impl_->ReadAux(kind, out);
}

EngineStatus IndexFile::ReplaceAux(uint32_t kind, const std::vector<AuxBlob>& blobs) {
  return impl_->ReplaceAux(kind, blobs);
}

namespace {

EngineStatus LoadRaw(platform::Env* env, std::unique_ptr<platform::File> file,
                     IndexFile::Impl* impl) {
  impl->env = env;
  impl->path = file->Path();
  impl->file = std::move(file);
  impl->raw = true;
  return impl->Load();
}

}  // namespace

EngineStatus IndexFile::ReadAuxOfFile(platform::Env* env, std::unique_ptr<platform::File> file,
                                      uint32_t kind, std::vector<AuxBlob>* out) {
  Impl impl;
  EngineStatus s = LoadRaw(env, std::move(file), &impl);
  return s.ok() ? impl.ReadAux(kind, out) : s;
}

EngineStatus IndexFile::ReplaceAuxOfFile(platform::Env* env, std::unique_ptr<platform::File> file,
                                         uint32_t kind, const std::vector<AuxBlob>& blobs) {
  Impl impl;
  EngineStatus s = LoadRaw(env, std::move(file), &impl);
  return s.ok() ? impl.ReplaceAux(kind, blobs) : s;
}

}  // namespace inxbld::dbengine::index
