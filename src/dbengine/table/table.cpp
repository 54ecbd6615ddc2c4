#include "dbengine/table/table.h"

#include <optional>

#include "dbengine/table/table_encryption.h"

#include "dbengine/table/change_journal.h"
#include "dbengine/table/folder_sync.h"

namespace inxbld::dbengine {
namespace {

platform::ShareMode ShareOf(const Table::Options& o) {
  return o.exclusive ? platform::ShareMode::kExclusive : platform::ShareMode::kShared;
}

}  // namespace

std::string IndexPathFor(const std::string& table_path) {
  const size_t slash = table_path.find_last_of("/\\");
  const size_t dot = table_path.rfind('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_ext ? table_path.substr(0, dot) : table_path) + ".Adi";
}

Table::~Table() {
  if (InBatch()) CommitBatch();  // best effort: a destructor cannot report
  if (file_) file_->Sync();
}

EngineStatus Table::Open(platform::Env* env, const std::string& path, const Options& options,
                         std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> t(new Table());
  t->env_ = env;
  t->options_ = options;
  t->index_path_ = IndexPathFor(path);
  t->journal_path_ = JournalPathFor(path);
  EngineStatus s = TableFile::Open(env, path, ShareOf(options), options.read_only, &t->file_);
  if (s.code() == code::kCorruptFile) {
    // Not a plain table; perhaps an encrypted one, which opens locked.
    bool encrypted = false;
    EngineStatus e = t->OpenEncrypted(path, &encrypted);
    if (encrypted && !e.ok()) return e;
    if (encrypted) {
      *out = std::move(t);
      return EngineStatus::Ok();
    }
  }
  if (!s.ok()) return s;
  s = t->RecoverAtOpen();
  if (s.ok()) s = t->OpenIndexIfPresent();
  if (!s.ok()) return s;
  *out = std::move(t);
  return EngineStatus::Ok();
}

EngineStatus Table::OpenIndexIfPresent() {
  const std::string found = env_->FindCaseInsensitive(index_path_);
  if (!env_->FileExists(found)) return EngineStatus::Ok();
  index_path_ = found;
  std::unique_ptr<platform::File> f;
  platform::Status ps = env_->OpenFile(
      index_path_,
      options_.read_only ? platform::AccessMode::kRead : platform::AccessMode::kReadWrite,
      ShareOf(options_), platform::Disposition::kOpenExisting, &f);
  if (!ps.ok()) return FromPlatform(ps, "Opening index file " + index_path_);
  return AttachIndex(std::move(f), /*fresh=*/false);
}

std::vector<index::OrderInfo> Table::Orders() const {
  return index_ ? index_->Orders() : std::vector<index::OrderInfo>{};
}

EngineStatus Table::Refresh() {
  if (Locked()) return NotEnabled();
  EngineStatus s = file_->Refresh();
  if (!s.ok()) return s;
  // Another handle may have created the index file since this one opened the table; its
  // orders must see this handle's appends too.
  return index_ ? index_->Refresh() : OpenIndexIfPresent();
}

EngineStatus Table::CreateOrder(const std::string& tag, const std::string& expression,
                                uint32_t options, uint32_t page_size) {
  if (Locked()) return NotEnabled();
  if (InBatch()) {
    EngineStatus c = CommitBatch();
    if (!c.ok()) return c;
  }
  UpdateLock lock(file_.get());  // refuses a read-only handle
  if (!lock.status().ok()) return lock.status();
  EngineStatus s = RecoverLeftChange();
  if (s.ok()) s = Refresh();
  if (!s.ok()) return s;
  bool fresh = false;
  if (!index_) {
    // Parse first, so that a bad expression leaves no new index file behind either.
    std::unique_ptr<expr::KeyExpression> parsed;
    s = expr::KeyExpression::Parse(expression, Fields(), options_.collation, &parsed);
    if (!s.ok()) return s;
    std::unique_ptr<platform::File> f;
    platform::Status ps =
        env_->OpenFile(index_path_, platform::AccessMode::kReadWrite, ShareOf(options_),
                       platform::Disposition::kCreateNew, &f);
    if (!ps.ok()) return FromPlatform(ps, "Creating index file " + index_path_);
    s = AttachIndex(std::move(f), /*fresh=*/true);
    fresh = true;
  }
  if (s.ok()) s = index_->CreateOrder(tag, expression, options, page_size, *file_,
                                      options_.sort_budget);
  if (s.ok() && fresh) {
    // The build is durable only once the new file's name is.
    platform::Status ps = SyncFolderOf(env_, index_path_);
    if (!ps.ok()) s = FromPlatform(ps, "Creating index file " + index_path_);
  }
  if (!s.ok() && fresh) {
    index_.reset();
    if (encryption_) encryption_->raw_index.reset();
    env_->DeleteFile(index_path_);
  }
  return Redact(s);
}

EngineStatus Table::Reindex(uint32_t page_size) {
  if (Locked()) return NotEnabled();
  if (InBatch()) {
    EngineStatus c = CommitBatch();
    if (!c.ok()) return c;
  }
  UpdateLock lock(file_.get());
  if (!lock.status().ok()) return lock.status();
  EngineStatus s = RecoverLeftChange();
  if (s.ok()) s = Refresh();
  if (!s.ok() || !index_) return s;
  return Redact(index_->ReindexAll(page_size, *file_, options_.sort_budget));
}

EngineStatus Table::Append(const std::vector<Value>& values, uint32_t* recno) {
  if (InBatch()) return Redact(AppendInChange(values, recno));
  // The lock refuses a read-only handle. Under the lock the count and the orders are as the
  // last writer left them, and the new record number is the one the table file will give it.
  UpdateLock lock(file_.get());
  if (!lock.status().ok()) return lock.status();
  EngineStatus s = StartChange();
  if (!s.ok()) return s;
  s = AppendInChange(values, recno);
  if (s.ok()) return FinishChange();
  DropChange();
  return Redact(s);
}

EngineStatus Table::Delete(uint32_t recno) {
  if (InBatch()) return DeleteInChange(recno);
  UpdateLock lock(file_.get());
  if (!lock.status().ok()) return lock.status();
  EngineStatus s = StartChange();  // the orders as other handles left them
  if (!s.ok()) return s;
  s = DeleteInChange(recno);
  if (s.ok()) return FinishChange();
  DropChange();
  return s;
}

EngineStatus Table::Verify(std::vector<std::string>* problems) {
  if (Locked()) return NotEnabled();
  // A writable handle waits for a change in progress elsewhere, so that it never sees an
  // order ahead of the records; a read-only one cannot take the lock and checks as it finds.
  if (InBatch()) {
    EngineStatus c = CommitBatch();
    if (!c.ok()) return c;
  }
  std::optional<UpdateLock> lock;
  EngineStatus s;
  if (!options_.read_only) {
    lock.emplace(file_.get());
    if (!lock->status().ok()) return lock->status();
    s = RecoverLeftChange();
  }
  if (s.ok()) s = Refresh();
  if (!s.ok() || !index_) return s;
  s = index_->Verify(*file_, problems);
  if (encryption_) RedactProblems(problems);
  return s;
}

}  // namespace inxbld::dbengine
