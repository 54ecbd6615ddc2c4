/*
 * Converts a table and its index file between plain and encrypted form without touching them until
 * every copy is complete. The table file comes first in the list, then its index file when one
 * exists; both are held exclusively while a ".convert" copy of each is written. The copy goes
 * through an encrypting layer, or is read through a decrypting view. Only when every copy is
 * written, synced and closed are the originals swapped out through ".replaced" names and the
 * folder synced. A failure before the swap deletes every copy and leaves the originals as they
 * were.
 */
#include "dbengine/table/table_conversion.h"

#include <functional>

#include "dbengine/common/error_codes.h"
#include "dbengine/crypto/encrypted_file.h"
#include "dbengine/table/change_journal.h"
#include "dbengine/table/folder_sync.h"
#include "dbengine/table/table.h"
#include "dbengine/table/table_file.h"
#include "dbengine/table/table_format.h"

namespace inxbld::dbengine {
namespace {

// The encrypted file layer this unit converts to and from.
using namespace crypto;

// Buffer size of one CopyAll step: 1 MiB read and written at a time.
constexpr size_t kChunk = 1u << 20;

// Maps a crypto layer status to engine errors: a bad password becomes kWrongPassword, bad or
// unauthenticated data becomes kCorruptFile with the layer's message, anything else goes through
// FromPlatform.
EngineStatus FromCrypto(const platform::Status& s, const std::string& what) {
  if (s.code() == kErrorInvalidPassword)
    return EngineStatus::Error(code::kWrongPassword, what + ": the password is not valid.");
  if (s.code() == kErrorInvalidData || s.code() == kErrorDataAuthentication)
    return EngineStatus::Error(code::kCorruptFile, what + ": " + s.message());
  return FromPlatform(s, what);
}

// One file of the table being converted: the original held exclusively and the new copy.
struct Conversion {
  std::string path, new_path;
  std::unique_ptr<platform::File> original;
  std::unique_ptr<platform::File> copy;  // the new file (encrypted or plain view)
};

EngineStatus OpenOriginal(platform::Env* env, const std::string& path, Conversion* c) {
  c->path = path;
  // The copy's name is the original's plus a suffix, so it sits in the same folder as the file it
  // will replace.
  c->new_path = path + ".convert";
  // Exclusive sharing keeps every other handle off the file for the whole conversion.
  platform::Status s = env->OpenFile(path, platform::AccessMode::kRead,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kOpenExisting, &c->original);
  return s.ok() ? EngineStatus::Ok() : FromPlatform(s, "Opening " + path);
}

EngineStatus CreateCopy(platform::Env* env, Conversion* c, std::unique_ptr<platform::File>* out) {
  platform::Status s = env->OpenFile(c->new_path, platform::AccessMode::kReadWrite,
                                     platform::ShareMode::kExclusive,
                                     platform::Disposition::kCreateAlways, out);
  return s.ok() ? EngineStatus::Ok() : FromPlatform(s, "Creating " + c->new_path);
}

// Copies every byte of from into to and syncs to.
EngineStatus CopyAll(platform::File* from, platform::File* to) {
  uint64_t size = 0;
  platform::Status s = from->Size(&size);
  std::string buf(kChunk, '\0');
  // Each chunk is written at the offset it was read from, so the copy has the original's byte
  // layout in the view it is written through; a read of zero bytes ends the loop early instead of
  // spinning.
  for (uint64_t at = 0; s.ok() && at < size;) {
    size_t got = 0;
    s = from->Read(at, buf.size(), buf.data(), &got);
    if (s.ok() && got == 0) break;
    if (s.ok()) s = to->Write(at, buf.data(), got);
    at += got;
  }
  if (s.ok()) s = to->Sync();
  // The buffer held clear table bytes, so it is wiped before it is freed.
  Wipe(&buf);
  return s.ok() ? EngineStatus::Ok() : FromCrypto(s, "Copying " + from->Path());
}

// Step 3 for each file, after every copy is complete and closed.
EngineStatus ReplaceAll(platform::Env* env, std::vector<Conversion>* files) {
  // All originals are closed before any rename, so no exclusive handle is still open on a file
  // being moved.
  for (Conversion& c : *files) c.original.reset();
  for (Conversion& c : *files) {
    const std::string old_path = c.path + ".replaced";
    // Clears the ".replaced" name of any leftover from an earlier run.
    env->DeleteFile(old_path);
    platform::Status s = env->MoveFile(c.path, old_path);
    // If this second move fails, the original is left under its ".replaced" name and the error is
    // returned.
    if (s.ok()) s = env->MoveFile(c.new_path, c.path);
    if (!s.ok()) return FromPlatform(s, "Replacing " + c.path);
    env->DeleteFile(old_path);
  }
  // The conversion is done once the new names survive a power loss as well.
  if (!files->empty()) {
    // One sync of the table's folder makes the new names durable.
    platform::Status s = SyncFolderOf(env, files->front().path);
    if (!s.ok()) return FromPlatform(s, "Replacing " + files->front().path);
  }
  return EngineStatus::Ok();
}

void DropCopies(platform::Env* env, std::vector<Conversion>* files) {
  for (Conversion& c : *files) {
    c.copy.reset();
    env->DeleteFile(c.new_path);
  }
}

// Opens the table (and its index file) for conversion.
EngineStatus OpenTableFiles(platform::Env* env, const std::string& table_path,
                            std::vector<Conversion>* files) {
  files->emplace_back();
  EngineStatus s = OpenOriginal(env, table_path, &files->back());
  if (!s.ok()) return s;
  // A change a stopped process left is finished by the next writable open, in the form the
  // table had then; converted, the journal would no longer fit the files.
  if (env->FileExists(JournalPathFor(table_path)))
    return EngineStatus::Error(code::kInvalidArgument,
                               "Table " + table_path + " has an unfinished change (" +
                                   JournalPathFor(table_path) +
                                   "); open it for writing once to finish it, then convert it.");
  // The index file is looked up without regard to letter case, as Table does; without one only the
  // table file is converted.
  const std::string index = env->FindCaseInsensitive(IndexPathFor(table_path));
  if (env->FileExists(index)) {
    files->emplace_back();
    s = OpenOriginal(env, index, &files->back());
  }
  return s;
}

// Runs convert over every file; on success replaces them, else drops the copies.
EngineStatus Convert(platform::Env* env, std::vector<Conversion>* files,
                     const std::function<EngineStatus(Conversion&)>& convert) {
  EngineStatus s;
  for (Conversion& c : *files) {
    // Each copy is closed right after its own conversion succeeds; the first failure stops the
    // loop, and DropCopies then deletes the copies of the files already done as well.
    s = convert(c);
    if (!s.ok()) break;
    c.copy.reset();
  }
  if (!s.ok()) {
    DropCopies(env, files);
    return s;
  }
  return ReplaceAll(env, files);
}

}  // namespace

EngineStatus EncryptTable(platform::Env* env, const std::string& table_path,
                          const std::string& password, const KdfParams& kdf) {
  std::vector<Conversion> files;
  EngineStatus s = OpenTableFiles(env, table_path, &files);
  if (!s.ok()) return s;
  platform::File* table = files[0].original.get();
  // A file that starts with the encryption magic is refused, since it would be encrypted twice.
  if (StartsWithMagic(table))
    return EngineStatus::Error(code::kInvalidArgument,
                               "Table " + table_path + " is encrypted already.");
  // The table must be sound: its header (without records) stays readable while locked.
  std::string fixed(kTableHeaderFixed, '\0'), header_bytes;
  size_t got = 0;
  uint32_t length = 0;
  TableHeader header;
  platform::Status ps = table->Read(0, fixed.size(), fixed.data(), &got);
  if (!ps.ok()) return FromPlatform(ps, "Reading " + table_path);
  fixed.resize(got);
  // The header's full length is learned from its fixed part, then the whole header is read and
  // decoded; any damage stops the conversion before a key is made.
  s = PeekHeaderLength(table_path, fixed, &length);
  if (s.ok()) {
    header_bytes.assign(length, '\0');
    ps = table->Read(0, length, header_bytes.data(), &got);
    if (!ps.ok()) return FromPlatform(ps, "Reading " + table_path);
    header_bytes.resize(got);
    s = DecodeHeader(table_path, header_bytes, &header);
  }
  if (!s.ok()) return s;
  // The clear header kept beside the key header counts no records, so a locked table shows its
  // fields but nothing of its size.
  header.record_count = 0;
  const std::string clear = EncodeHeader(header);

  std::shared_ptr<const MasterKey> key;
  // The key is derived from the password with the given cost parameters, once for both files.
  ps = MasterKey::Create(password, kdf, &key);
  if (!ps.ok()) return FromCrypto(ps, "Encrypting " + table_path);
  return Convert(env, &files, [&](Conversion& c) {
    std::unique_ptr<platform::File> raw;
    EngineStatus e = CreateCopy(env, &c, &raw);
    if (!e.ok()) return e;
    // files[1] is the index file, which may be encrypted while the table is not.
    if (files.size() > 1 && &c == &files[1] && StartsWithMagic(c.original.get()))
      return EngineStatus::Error(code::kInvalidArgument,
                                 "Index file " + c.path + " is encrypted already.");
    std::unique_ptr<EncryptedFile> enc;
    // Only the table file's copy carries the clear header; the index file's gets an empty one.
    platform::Status cs = EncryptedFile::Create(std::move(raw), key,
                                                &c == &files[0] ? clear : std::string(), &enc);
    if (!cs.ok()) return FromCrypto(cs, "Creating " + c.new_path);
    c.copy = std::move(enc);
    return CopyAll(c.original.get(), c.copy.get());
  });
}

EngineStatus DecryptTable(platform::Env* env, const std::string& table_path,
                          const std::string& password) {
  std::vector<Conversion> files;
  EngineStatus s = OpenTableFiles(env, table_path, &files);
  if (!s.ok()) return s;
  platform::File* table = files[0].original.get();
  if (!StartsWithMagic(table))
    return EngineStatus::Error(code::kInvalidArgument, "Table " + table_path + " is not encrypted.");
  KeyHeader header;
  // A wrong password reaches FromCrypto and is reported as kWrongPassword, before any copy exists.
  platform::Status ps = ReadKeyHeader(table, &header);
  std::shared_ptr<const MasterKey> key;
  if (ps.ok()) ps = MasterKey::Unlock(header, password, &key);
  if (!ps.ok()) return FromCrypto(ps, "Decrypting " + table_path);
  return Convert(env, &files, [&](Conversion& c) {
    std::unique_ptr<EncryptedFile> plain_view;
    // The view decrypts the original as CopyAll reads it, so the copy receives clear bytes.
    platform::Status cs =
        EncryptedFile::Open(std::make_unique<FileRef>(c.original.get()), key, &plain_view);
    if (!cs.ok()) return FromCrypto(cs, "Decrypting " + c.path);
    EngineStatus e = CreateCopy(env, &c, &c.copy);
    return e.ok() ? CopyAll(plain_view.get(), c.copy.get()) : e;
  });
}

}  // namespace inxbld::dbengine
