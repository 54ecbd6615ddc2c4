// Appends and deletions as all-or-nothing changes of the table file and its index file, and
// the recovery of a change that a stopped process left unfinished.
//
// One change, under the update lock:
//   1. StartChange: recover a journal left behind, re-read count and directory, open a change
//      on both files (the index keeps changed pages in memory; the table writes new records
//      past its count on disk and keeps the new count and deleted marks in memory).
//   2. The appends and deletions, each checked before anything changes.
//   3. FinishChange: when anything existing is to be overwritten (index pages, directory,
//      header, deleted marks), journal the original bytes and sync the journal; write the
//      index file and sync; write the marks and the table header and sync; end the journal
//      (its magic zeroed and synced, then the file deleted). New records are synced before
//      any of it, so no header ever counts a record that a power loss could drop.
//      An append to a table without orders only moves the count: the records are synced
//      first, then the header is written, and no journal is needed.
//   A stop before the journal is complete leaves both files as they were (new records lie
//   past the count). A stop after it leaves a complete journal, which the next holder of the
//   lock writes back. A failure reported to this process is undone at once the same way.
#include <string>

#include "dbengine/common/error_codes.h"
#include "dbengine/index/index_header.h"
#include "dbengine/table/change_journal.h"
#include "dbengine/table/table.h"

namespace inxbld::dbengine {

EngineStatus Table::RecoverAtOpen() {
  if (options_.read_only || !env_->FileExists(journal_path_)) return EngineStatus::Ok();
  // A live writer of another handle may be using the journal: wait for its lock.
  UpdateLock lock(file_.get());
  if (!lock.status().ok()) return lock.status();
  return RecoverLeftChange();
}

EngineStatus Table::RecoverLeftChange() {
  if (!env_->FileExists(journal_path_)) return EngineStatus::Ok();
  bool complete = false;
  JournalContents journal;
  EngineStatus s = ReadJournal(IndexEnv(), journal_path_, &complete, &journal);
  if (!s.ok()) return s;
  if (complete) {
    s = ApplyJournal(journal);
    if (!s.ok()) return s;
  }
  return RemoveJournal(IndexEnv(), journal_path_);
}

EngineStatus Table::ApplyJournal(const JournalContents& j) {
  EngineStatus s = file_->Refresh();
  if (!s.ok()) return s;
  // A change only ever adds records, and never reshapes the table: a journal that disagrees
  // belongs to a table that was replaced since.
  const TableHeader& h = file_->Header();
  if (h.header_length != j.header_length || h.record_length != j.record_length ||
      h.record_count < j.record_count)
    return EngineStatus::Ok();
  if (j.index_id != 0) {
    if (index_) {
      if (index_->FileId() == j.index_id) s = index_->Restore(j.index, j.index_size);
    } else {
      const std::string path = env_->FindCaseInsensitive(index_path_);
      std::unique_ptr<platform::File> f;
      if (env_->FileExists(path)) {
        platform::Status ps = env_->OpenFile(
            path, platform::AccessMode::kReadWrite,
            options_.exclusive ? platform::ShareMode::kExclusive : platform::ShareMode::kShared,
            platform::Disposition::kOpenExisting, &f);
        if (!ps.ok()) return FromPlatform(ps, "Opening index file " + path);
        std::string block(index::kBlockSize, '\0');
        size_t got = 0;
        ps = f->Read(0, block.size(), block.data(), &got);
        if (!ps.ok()) return FromPlatform(ps, "Reading index file " + path);
        index::FileHeader ih;
        // Another file (created since, or damaged beyond its header) is left alone.
        if (got == block.size() && index::DecodeHeader(path, block.data(), &ih).ok() &&
            ih.file_id == j.index_id) {
          for (const index::SavedBytes& b : j.index) {
            if (!ps.ok()) break;
            ps = f->Write(b.offset, b.bytes.data(), b.bytes.size());
          }
          if (ps.ok()) ps = f->Truncate(j.index_size);
          if (ps.ok()) ps = f->Sync();
          if (!ps.ok()) return FromPlatform(ps, "Restoring index file " + path);
        }
      }
    }
    if (!s.ok()) return s;
  }
  return file_->Restore(j.table);
}

EngineStatus Table::StartChange() {
  EngineStatus s = RecoverLeftChange();
  if (s.ok()) s = Refresh();
  if (!s.ok()) return s;
  file_->BeginChange();
  if (index_) index_->BeginChange();
  return EngineStatus::Ok();
}

void Table::DropChange() {
  file_->DropChange();
  if (index_ && index_->ChangeOpen()) index_->DropChange();
}

EngineStatus Table::AfterFailedStep(const EngineStatus& failure) {
  if (failure.code() == code::kUniqueKeyViolation) return failure;  // nothing was changed
  DropChange();
  batch_lock_.reset();
  return failure;
}

EngineStatus Table::AppendInChange(const std::vector<Value>& values, uint32_t* recno) {
  const uint32_t next = file_->RecordCount() + 1;
  if (index_) {
    EngineStatus s = index_->InsertRecordKeys(next, RecordValues(&file_->Fields(), values));
    if (!s.ok()) return AfterFailedStep(s);
  }
  EngineStatus s = file_->Append(values, recno);
  return s.ok() ? s : AfterFailedStep(s);
}

EngineStatus Table::DeleteInChange(uint32_t recno) {
  std::vector<Value> values;
  bool deleted = false;
  EngineStatus s = file_->Read(recno, &values, &deleted);
  if (!s.ok()) return s.code() == code::kInvalidArgument ? s : AfterFailedStep(s);
  if (deleted) return s;
  if (index_) {
    s = index_->DeleteRecordKeys(recno, RecordValues(&file_->Fields(), values));
    if (!s.ok()) return AfterFailedStep(s);
  }
  s = file_->MarkDeleted(recno);
  return s.ok() ? s : AfterFailedStep(s);
}

EngineStatus Table::FinishChange() {
  const bool index_changes = index_ && index_->ChangePending();
  // New records first, durable, before any header counts them: a power loss may keep a
  // written header and drop the later pages that were not synced with it.
  if (file_->ChangeOpen() && file_->RecordCount() != file_->CommittedCount()) {
    EngineStatus s = file_->Sync();
    if (!s.ok()) {
      DropChange();
      return s;
    }
  }
  if (!index_changes && !file_->ChangeRewritesRecords()) {
    // At most the count moves: no journal needed.
    if (index_) index_->WriteChange();  // nothing pending: only ends the change
    return file_->WriteChange();
  }
  JournalContents j;
  j.header_length = file_->Header().header_length;
  j.record_length = file_->Header().record_length;
  j.record_count = file_->CommittedCount();
  EngineStatus s = file_->ChangeOriginals(&j.table);
  if (s.ok() && index_changes) {
    j.index_id = index_->FileId();
    s = index_->ChangeOriginals(&j.index, &j.index_size);
  }
  if (s.ok()) s = WriteJournal(IndexEnv(), journal_path_, j);
  if (!s.ok()) {
    DropChange();
    RemoveJournal(IndexEnv(), journal_path_);  // it covers nothing yet; a leftover is harmless
    return s;
  }
  s = index_changes ? index_->WriteChange() : EngineStatus::Ok();
  if (s.ok()) {
    s = file_->WriteChange();
  } else {
    file_->DropChange();
  }
  // The change holds from the moment its journal can no longer be read as complete.
  if (s.ok()) s = RemoveJournal(IndexEnv(), journal_path_);
  if (!s.ok()) {
    // Undo at once; if that fails too, the journal stays for the next holder of the lock.
    if (ApplyJournal(j).ok()) RemoveJournal(IndexEnv(), journal_path_);
    if (index_) index_->Refresh();
    return s;
  }
  return s;
}

EngineStatus Table::BeginBatch() {
  if (InBatch()) return EngineStatus::Ok();
  batch_lock_.emplace(file_.get());  // refuses a read-only handle
  EngineStatus s = batch_lock_->status();
  if (s.ok()) s = StartChange();
  if (!s.ok()) batch_lock_.reset();
  return s;
}

void Table::AbandonBatch() {
  if (!InBatch()) return;
  DropChange();
  batch_lock_.reset();
}

EngineStatus Table::CommitBatch() {
  if (!InBatch()) return EngineStatus::Ok();
  EngineStatus s = FinishChange();
  batch_lock_.reset();
  return s;
}

}  // namespace inxbld::dbengine
