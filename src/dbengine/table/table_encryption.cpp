// The encryption side of Table: opening an encrypted table locked, enabling and disabling
// access with its password, and routing index files through encrypted files.
#include <algorithm>
#include <cstring>

#include "dbengine/table/table_encryption.h"

namespace inxbld::dbengine {
namespace {

// Every open of the raw table, its index file and its views asks for this one share mode, so
// exclusive tables stay exclusive through the locked and the enabled views alike.
platform::ShareMode ShareOf(const Table::Options& o) {
  return o.exclusive ? platform::ShareMode::kExclusive : platform::ShareMode::kShared;
}

// A read-only file in memory: what a locked table shows of itself.
class MemoryFile : public platform::File {
 public:
  MemoryFile(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {}
  // A read at or past the end gives zero bytes and still succeeds; one running over the end is cut
  // short, e.g. Read(90, 20) over 100 bytes copies 10.
  platform::Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
    *read = offset >= bytes_.size() ? 0 : std::min<size_t>(n, bytes_.size() - size_t(offset));
    if (*read) std::memcpy(buf, bytes_.data() + offset, *read);
    return platform::Status::Ok();
  }
  // Writing, appending and truncating are refused with access denied, so a locked table's header
  // can be read but never changed; Sync succeeds since nothing is ever pending.
  platform::Status Write(uint64_t, const char*, size_t) override { return Refused(); }
  platform::Status Append(const char*, size_t) override { return Refused(); }
  platform::Status Sync() override { return platform::Status::Ok(); }
  platform::Status Size(uint64_t* size) override {
    *size = bytes_.size();
    return platform::Status::Ok();
  }
  platform::Status Truncate(uint64_t) override { return Refused(); }
  const std::string& Path() const override { return path_; }

 private:
  platform::Status Refused() {
    return platform::Status::Error(platform::kErrorAccessDenied,
                                   path_ + ": encryption is not enabled on this table.");
  }
  std::string path_;
  std::string bytes_;
};

// A wrong password becomes kWrongPassword, bad or unauthenticated data becomes kCorruptFile, and
// every other code goes through FromPlatform's mapping.
EngineStatus CryptoError(const platform::Status& s, const std::string& what) {
  switch (s.code()) {
    case crypto::kErrorInvalidPassword:
      return EngineStatus::Error(code::kWrongPassword, what + ": the password is not valid.");
    case crypto::kErrorInvalidData:
    case crypto::kErrorDataAuthentication:
      return EngineStatus::Error(code::kCorruptFile, what + ": " + s.message());
    default:
      return FromPlatform(s, what);
  }
}

}  // namespace

// Only an encrypted table without a key is locked; a plain table never is.
bool Table::Locked() const { return encryption_ && !encryption_->key; }

EngineStatus Table::NotEnabled() const {
  return EngineStatus::Error(code::kEncryptionNotEnabled,
                             "Table " + (file_ ? file_->Path() : index_path_) +
                                 " is encrypted and encryption is not enabled.");
}

// Only for encrypted tables and only unique-key violations: the text before the marker is kept and
// the quoted key is dropped. For example, "Order A already holds the key \"x\"" becomes "Order A
// already holds that key (...)". Without the marker the head is "A unique order".
EngineStatus Table::Redact(EngineStatus s) const {
  if (!encryption_ || s.code() != code::kUniqueKeyViolation) return s;
  const std::string marker = " already holds the key \"";
  const size_t at = s.text().find(marker);
  const std::string head = at == std::string::npos ? "A unique order" : s.text().substr(0, at);
  return EngineStatus::Error(code::kUniqueKeyViolation,
                             head + " already holds that key (keys of an encrypted table are "
                                    "not shown).");
}

// Everything from the quote after key up to the last quote of the line, both quotes included, is
// replaced. For example, in `key "ab"` the start is 0 and the end is 7, so 4 characters from
// offset 4 become "(not shown)". Lines with no closing quote are left as they are.
void Table::RedactProblems(std::vector<std::string>* problems) {
  for (std::string& line : *problems) {
    const size_t start = line.find("key \"");
    const size_t end = line.rfind('"');
    if (start != std::string::npos && end > start + 4)
      line.replace(start + 4, end - start - 3, "(not shown)");
  }
}

// While encryption is enabled the index goes through the encrypting Env; a locked or plain table
// uses the table's own Env.
platform::Env* Table::IndexEnv() {
  return encryption_ && encryption_->env ? encryption_->env.get() : env_;
}

EngineStatus Table::OpenEncrypted(const std::string& path, bool* encrypted) {
  *encrypted = false;
  std::unique_ptr<platform::File> raw;
  platform::Status ps = env_->OpenFile(
      path, options_.read_only ? platform::AccessMode::kRead : platform::AccessMode::kReadWrite,
      ShareOf(options_), platform::Disposition::kOpenExisting, &raw);
  // A file that cannot be opened, or has no magic, counts as not encrypted; the open error is not
  // reported here.
  if (!ps.ok() || !crypto::StartsWithMagic(raw.get())) return EngineStatus::Ok();
  *encrypted = true;
  crypto::KeyHeader header;
  ps = crypto::ReadKeyHeader(raw.get(), &header);
  if (!ps.ok()) return CryptoError(ps, "Opening encrypted table " + path);
  auto e = std::make_unique<Encryption>();
  e->views = std::make_unique<HandOverEnv>(env_);
  e->raw_table = std::move(raw);
  e->clear_header = header.metadata;
  // The index file is matched by name case-insensitively, and index_path_ takes the name that is
  // actually on disk.
  const std::string found = env_->FindCaseInsensitive(index_path_);
  if (env_->FileExists(found)) {
    index_path_ = found;
    ps = env_->OpenFile(index_path_,
                        options_.read_only ? platform::AccessMode::kRead
                                           : platform::AccessMode::kReadWrite,
                        ShareOf(options_), platform::Disposition::kOpenExisting, &e->raw_index);
    if (!ps.ok()) return FromPlatform(ps, "Opening index file " + index_path_);
  }
  // This must be set before OpenLockedView, which reads the raw handle and the header from it.
  encryption_ = std::move(e);
  return OpenLockedView();
}

EngineStatus Table::OpenLockedView() {
  const std::string path = encryption_->raw_table->Path();
  // TableFile::Open below receives this header-only MemoryFile through the hand-over instead of
  // opening the disk, so the raw handle and its share mode stay with the table.
  encryption_->views->Offer(path, std::make_unique<MemoryFile>(path, encryption_->clear_header));
  std::unique_ptr<TableFile> view;
  EngineStatus s = TableFile::Open(encryption_->views.get(), path, ShareOf(options_),
                                   options_.read_only, &view);
  if (!s.ok()) return s;
  file_ = std::move(view);
  return EngineStatus::Ok();
}

EngineStatus Table::AttachIndex(std::unique_ptr<platform::File> raw, bool fresh) {
  if (!encryption_) {
    return fresh ? index::IndexFile::Create(env_, std::move(raw), Fields(), options_.collation, &index_)
                 : index::IndexFile::Open(env_, std::move(raw), Fields(), options_.collation, &index_);
  }
  // The table holds the raw handle; the index file works through an encrypted view of it.
  encryption_->raw_index = std::move(raw);
  // The FileRef only borrows raw_index, so even when creating or opening the EncryptedFile fails,
  // the raw handle stays in encryption_.
  auto view = std::make_unique<crypto::FileRef>(encryption_->raw_index.get());
  std::unique_ptr<crypto::EncryptedFile> file;
  platform::Status ps =
      fresh ? crypto::EncryptedFile::Create(std::move(view), encryption_->key, "", &file)
            : crypto::EncryptedFile::Open(std::move(view), encryption_->key, &file);
  if (!ps.ok()) return CryptoError(ps, "Opening index file " + index_path_);
  return fresh ? index::IndexFile::Create(IndexEnv(), std::move(file), Fields(),
                                          options_.collation, &index_)
               : index::IndexFile::Open(IndexEnv(), std::move(file), Fields(),
                                        options_.collation, &index_);
}

// The key header is read again from the raw file, then the password unlocks the key and the key is
// verified against the path. Any failure before the key is stored leaves the locked table
// untouched.
EngineStatus Table::EnableEncryption(const std::string& password) {
  if (!encryption_)
    return EngineStatus::Error(code::kNothingToDo,
                               "Table " + file_->Path() + " is not encrypted; there is nothing to enable.");
  if (encryption_->key)
    return EngineStatus::Error(code::kNothingToDo, "Encryption is already enabled on table " +
                                                       file_->Path() + ".");
  Encryption& e = *encryption_;
  const std::string path = e.raw_table->Path();
  crypto::KeyHeader header;
  platform::Status ps = crypto::ReadKeyHeader(e.raw_table.get(), &header);
  std::shared_ptr<const crypto::MasterKey> key;
  if (ps.ok()) ps = crypto::MasterKey::Unlock(header, password, &key);
  if (ps.ok()) ps = key->Verify(header, path);
  if (!ps.ok()) return CryptoError(ps, "Enabling encryption on table " + path);

  // From here on a failure locks the table again.
  e.key = key;
  e.env = std::make_unique<crypto::EncryptingEnv>(env_, key);
  std::unique_ptr<crypto::EncryptedFile> table;
  ps = crypto::EncryptedFile::Open(std::make_unique<crypto::FileRef>(e.raw_table.get()), key, &table);
  EngineStatus s = ps.ok() ? EngineStatus::Ok() : CryptoError(ps, "Opening table " + path);
  std::unique_ptr<TableFile> file;
  if (s.ok()) {
    // Offered under the same path, so TableFile::Open takes the decrypting file in place of the
    // locked MemoryFile.
    e.views->Offer(path, std::move(table));
    s = TableFile::Open(e.views.get(), path, ShareOf(options_), options_.read_only, &file);
  }
  if (s.ok()) {
    file_ = std::move(file);
    if (e.raw_index) {
      // AttachIndex takes the handle; give it back to the table on failure.
      s = AttachIndex(std::move(e.raw_index), /*fresh=*/false);
    }
  }
  // What a plain table does at a writable open: finish a change a stopped process left.
  if (s.ok()) s = RecoverAtOpen();
  // Undoes every step: the index and the key's Env are dropped, and file_ is put back on the
  // header-only view.
  if (!s.ok()) {
    index_.reset();
    e.key.reset();
    e.env.reset();
    OpenLockedView();
  }
  return s;
}

// Enabling must have happened first. The index and the table view are dropped before the Env and
// the key, because both read and write through them.
EngineStatus Table::DisableEncryption() {
  if (!encryption_ || !encryption_->key)
    return EngineStatus::Error(code::kNothingToDo,
                               "Encryption is not enabled; there is nothing to disable.");
  if (!options_.read_only) file_->Sync();
  index_.reset();
  file_.reset();
  encryption_->env.reset();
  encryption_->key.reset();  // the last reference: the key is wiped with it
  return OpenLockedView();
}

}  // namespace inxbld::dbengine
