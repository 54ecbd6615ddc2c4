// Layout (all integers little-endian):
//   0   8  magic "INXJRNL\0"
//   8   4  version, 1
//   12  4  entry count
//   16  4  table header length      20  4  record length      24  4  record count
//   28  4  zero
//   32  8  index file identity (0: the index file is not covered)
//   40  8  index file length before the change
//   48 16  zero
//   64     entries: 1 file (0 table, 1 index) | 3 zero | 8 offset | 4 length | bytes
//   then   trailer: "JEND" | CRC-32 of every byte before the trailer
#include "dbengine/table/change_journal.h"

#include <cstring>

#include "dbengine/collation/crc32.h"
#include "dbengine/common/byte_coding.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_format.h"
#include "dbengine/table/folder_sync.h"
#include "dbengine/table/table_file.h"

namespace inxbld::dbengine {
namespace {

constexpr char kMagic[8] = {'I', 'N', 'X', 'J', 'R', 'N', 'L', '\0'};
constexpr char kTrailer[4] = {'J', 'E', 'N', 'D'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 64;
constexpr size_t kEntryHeader = 16;


EngineStatus JournalIo(const std::string& path, const platform::Status& s) {
  return FromPlatform(s, "Journal " + path);
}

}  // namespace

std::string JournalPathFor(const std::string& table_path) {
  const size_t slash = table_path.find_last_of("/\\");
  const size_t dot = table_path.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? table_path.substr(0, dot) : table_path) + ".jnl";
}

EngineStatus WriteJournal(platform::Env* env, const std::string& path,
                          const JournalContents& c) {
  std::string bytes(kHeaderSize, '\0');
  std::memcpy(bytes.data(), kMagic, 8);
  PutLe32(&bytes, 8, kVersion);
  PutLe32(&bytes, 12, uint32_t(c.table.size() + c.index.size()));
  PutLe32(&bytes, 16, c.header_length);
  PutLe32(&bytes, 20, c.record_length);
  PutLe32(&bytes, 24, c.record_count);
  PutLe64(&bytes, 32, c.index_id);
  PutLe64(&bytes, 40, c.index_size);
  auto add = [&](uint8_t file, const index::SavedBytes& b) {
    const size_t at = bytes.size();
    bytes.resize(at + kEntryHeader, '\0');
    bytes[at] = char(file);
    PutLe64(&bytes, at + 4, b.offset);
    PutLe32(&bytes, at + 12, uint32_t(b.bytes.size()));
    bytes += b.bytes;
  };
  for (const index::SavedBytes& b : c.table) add(0, b);
  for (const index::SavedBytes& b : c.index) add(1, b);
  const uint32_t crc = Crc32(bytes.data(), bytes.size());
  bytes.append(kTrailer, 4);
  bytes.resize(bytes.size() + 4);
  PutLe32(&bytes, bytes.size() - 4, crc);

  std::unique_ptr<platform::File> f;
  platform::Status s = env->OpenFile(path, platform::AccessMode::kReadWrite,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kCreateAlways, &f);
  if (s.ok()) s = f->Write(0, bytes.data(), bytes.size());
  if (s.ok()) s = f->Sync();
  // The journal is created here: without its folder's sync, a power loss could keep the
  // changes it guards and lose the journal itself.
  if (s.ok()) s = SyncFolderOf(env, path);
  return s.ok() ? EngineStatus::Ok() : JournalIo(path, s);
}

EngineStatus ReadJournal(platform::Env* env, const std::string& path, bool* complete,
                         JournalContents* out) {
  *complete = false;
  std::unique_ptr<platform::File> f;
  platform::Status s = env->OpenFile(path, platform::AccessMode::kRead,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kOpenExisting, &f);
  uint64_t size = 0;
  if (s.ok()) s = f->Size(&size);
  if (!s.ok()) return JournalIo(path, s);
  if (size < kHeaderSize + 8 || size > (uint64_t(1) << 32)) return EngineStatus::Ok();
  std::string bytes(size, '\0');
  size_t got = 0;
  s = f->Read(0, bytes.size(), bytes.data(), &got);
  if (!s.ok()) return JournalIo(path, s);
  if (got != size || std::memcmp(bytes.data(), kMagic, 8) != 0 ||
      GetLe32(bytes.data() + 8) != kVersion)
    return EngineStatus::Ok();
  const size_t body = bytes.size() - 8;
  if (std::memcmp(bytes.data() + body, kTrailer, 4) != 0 ||
      GetLe32(bytes.data() + body + 4) != Crc32(bytes.data(), body))
    return EngineStatus::Ok();
  JournalContents c;
  const char* p = bytes.data();
  const uint32_t entries = GetLe32(p + 12);
  c.header_length = GetLe32(p + 16);
  c.record_length = GetLe32(p + 20);
  c.record_count = GetLe32(p + 24);
  c.index_id = GetLe64(p + 32);
  c.index_size = GetLe64(p + 40);
  size_t at = kHeaderSize;
  for (uint32_t i = 0; i < entries; ++i) {
    if (at + kEntryHeader > body) return EngineStatus::Ok();
    const uint8_t file = uint8_t(p[at]);
    index::SavedBytes b;
    b.offset = GetLe64(p + at + 4);
    const uint32_t n = GetLe32(p + at + 12);
    at += kEntryHeader;
    if (file > 1 || n > body - at) return EngineStatus::Ok();
    b.bytes.assign(p + at, n);
    at += n;
    (file == 0 ? c.table : c.index).push_back(std::move(b));
  }
  if (at != body) return EngineStatus::Ok();
  *out = std::move(c);
  *complete = true;
  return EngineStatus::Ok();
}

EngineStatus RemoveJournal(platform::Env* env, const std::string& path) {
  // 1. Its magic is overwritten with zeros and synced: from here on the journal can never be
  //    read as complete, also when a power loss brings back a name that was deleted since.
  // 2. The file is deleted; a name that comes back is removed by the next holder of the lock.
  // So the change is durable once step 1 is, without relying on a sync of the folder.
  std::unique_ptr<platform::File> f;
  platform::Status w = env->OpenFile(path, platform::AccessMode::kReadWrite,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kOpenExisting, &f);
  if (!w.ok() && !env->FileExists(path)) return EngineStatus::Ok();
  const char zero[8] = {};
  if (w.ok()) w = f->Write(0, zero, sizeof zero);
  if (w.ok()) w = f->Sync();
  f.reset();
  if (!w.ok()) return JournalIo(path, w);
  env->DeleteFile(path);  // a journal left invalidated is harmless
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
