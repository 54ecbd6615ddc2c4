#include "dbengine/fulltext/fulltext_store.h"

#include "dbengine/collation/crc32.h"
#include "dbengine/engine_codes.h"

namespace inxbld::dbengine::fulltext {
namespace {

EngineStatus FromPlatform(const platform::Status& s, const std::string& what) {
  const uint32_t c = s.code() == platform::kErrorSharingViolation ? code::kTableInUse : code::kIoError;
  return EngineStatus::Error(c, what + ": " + s.message());
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t GetU32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

EngineStatus ReadAll(platform::Env* env, const std::string& path, std::string* bytes) {
  std::unique_ptr<platform::File> f;
  platform::Status s = env->OpenFile(path, platform::AccessMode::kRead, platform::ShareMode::kDenyWrite,
                                     platform::Disposition::kOpenExisting, &f);
  if (!s.ok()) return FromPlatform(s, "opening " + path);
  uint64_t size = 0;
  if (!(s = f->Size(&size)).ok()) return FromPlatform(s, "reading " + path);
  bytes->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  if (size > 0 && !(s = f->Read(0, bytes->size(), bytes->data(), &got)).ok()) {
    return FromPlatform(s, "reading " + path);
  }
  if (got != bytes->size()) bytes->resize(got);
  return EngineStatus::Ok();
}

EngineStatus Parse(const std::string& bytes, const std::string& path,
                   const std::shared_ptr<const collation::Collation>& collation,
                   std::vector<NamedIndex>* out) {
  auto corrupt = [&](const std::string& what) {
    return EngineStatus::Error(code::kCorruptFile, "full-text store " + path + ": " + what);
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "FTS1") != 0) return corrupt("unknown format");
  const size_t body = bytes.size() - 4;
  if (Crc32(bytes.data(), body) != GetU32(bytes, body)) return corrupt("checksum mismatch");
  const uint32_t count = GetU32(bytes, 4);
  size_t at = 8;
  std::vector<NamedIndex> indexes;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 2 > body) return corrupt("truncated");
    const size_t name_len = static_cast<unsigned char>(bytes[at]) |
                            (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    at += 2;
    if (at + name_len + 4 > body) return corrupt("truncated");
    NamedIndex n;
    n.name = bytes.substr(at, name_len);
    at += name_len;
    const size_t len = GetU32(bytes, at);
    at += 4;
    if (len > body - at) return corrupt("truncated");
    EngineStatus s = FullTextIndex::Decode(bytes.substr(at, len), path + " index " + n.name,
                                           collation, &n.index);
    if (!s.ok()) return s;
    at += len;
    indexes.push_back(std::move(n));
  }
  if (at != body) return corrupt("bytes after the last index");
  *out = std::move(indexes);
  return EngineStatus::Ok();
}

}  // namespace

std::string StorePathFor(const std::string& table_path) {
  const size_t slash = table_path.find_last_of("/\\");
  const size_t dot = table_path.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? table_path.substr(0, dot) : table_path) + ".Ftx";
}

EngineStatus LoadStore(platform::Env* env, const std::string& table_path,
                       std::shared_ptr<const collation::Collation> collation,
                       std::vector<NamedIndex>* out) {
  const std::string path = env->FindCaseInsensitive(StorePathFor(table_path));
  const std::string fresh = path + ".new";
  if (env->FileExists(path)) {
    if (env->FileExists(fresh)) env->DeleteFile(fresh);  // incomplete: the old file still stands
  } else if (env->FileExists(fresh)) {
    platform::Status s = env->MoveFile(fresh, path);  // complete: finish the replacement
    if (!s.ok()) return FromPlatform(s, "moving " + fresh);
  } else {
    out->clear();
    return EngineStatus::Ok();
  }
  std::string bytes;
  EngineStatus s = ReadAll(env, path, &bytes);
  if (!s.ok()) return s;
  return Parse(bytes, path, collation, out);
}

EngineStatus SaveStore(platform::Env* env, const std::string& table_path,
                       const std::vector<NamedIndex>& indexes) {
  const std::string path = env->FindCaseInsensitive(StorePathFor(table_path));
  const std::string fresh = path + ".new";
  platform::Status ps;
  if (indexes.empty()) {
    if (env->FileExists(path) && !(ps = env->DeleteFile(path)).ok()) {
      return FromPlatform(ps, "deleting " + path);
    }
    return EngineStatus::Ok();
  }
  std::string bytes = "FTS1";
  PutU32(&bytes, static_cast<uint32_t>(indexes.size()));
  for (const NamedIndex& n : indexes) {
    bytes.push_back(static_cast<char>(n.name.size() & 0xff));
    bytes.push_back(static_cast<char>((n.name.size() >> 8) & 0xff));
    bytes += n.name;
    const std::string blob = n.index->Encode();
    PutU32(&bytes, static_cast<uint32_t>(blob.size()));
    bytes += blob;
  }
  PutU32(&bytes, Crc32(bytes.data(), bytes.size()));
  {
    std::unique_ptr<platform::File> f;
    ps = env->OpenFile(fresh, platform::AccessMode::kReadWrite, platform::ShareMode::kExclusive,
                       platform::Disposition::kCreateAlways, &f);
    if (ps.ok()) ps = f->Write(0, bytes.data(), bytes.size());
    if (ps.ok()) ps = f->Sync();
    if (!ps.ok()) {
      f.reset();
      env->DeleteFile(fresh);
      return FromPlatform(ps, "writing " + fresh);
    }
  }
  if (env->FileExists(path) && !(ps = env->DeleteFile(path)).ok()) {
    env->DeleteFile(fresh);
    return FromPlatform(ps, "deleting " + path);
  }
  if (!(ps = env->MoveFile(fresh, path)).ok()) return FromPlatform(ps, "moving " + fresh);
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::fulltext
