// One table file opened through the Env with a share mode: its header, reading records by
// number, appending records and setting the deleted mark. Layout: table_format.h.
//
// Promises:
//  * Every read checks what it reads: a file of unknown version, a header or record failing
//    its checksum, or a file shorter than its record count says is engine error 5050 naming
//    the file and the record; never a crash or a wrong value.
//  * Append writes the record first and the header's record count after it, so a failure
//    between the two leaves the old count and a record past it that nobody reads.
//  * The share mode is the file's: kExclusive refuses every other open (this process or
//    another) and a shared open is refused while someone holds the table exclusively; a
//    refused open is engine error 5035 (kTableInUse).
//  * ForEach passes only records without the deleted mark.
//  * Changes of the record count are serialised between handles, in this process or another:
//    Append holds the file's update lock (LockUpdates), re-reads the count from disk under it,
//    then writes the record and the header, so two shared appenders never take the same slot.
//  * Counts seen by readers: RecordCount() is the count as of the last Open, Refresh or Append
//    of this handle; Read re-reads it before refusing a record number past it, so a record
//    another handle appended is readable at once. Scans (ForEach) cover the count at their
//    start; call Refresh first to include everything appended so far.
//  * Changes: between BeginChange and WriteChange/DropChange (under the update lock), appended
//    records go straight past the count on disk, where nobody reads them, while the new count
//    and the deleted marks of existing records stay in memory (this handle's reads see them).
//    WriteChange puts the marks and the header in place; ChangeOriginals tells a rollback
//    journal what that will overwrite. Without a change, an append syncs its record before
//    the header names it, so even a lost power supply never leaves a count over a record that
//    is not there.
//
// Thread safety: none; one thread at a time per TableFile.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/index/index_file.h"
#include "dbengine/common/record_source.h"
#include "dbengine/table/table_format.h"
#include "platform/env.h"

namespace inxbld::dbengine {

// The values of one record, readable through RecordView.
class RecordValues : public RecordView {
 public:
  RecordValues(const std::vector<FieldDef>* fields, std::vector<Value> values)
      : fields_(fields), values_(std::move(values)) {}
  const std::vector<FieldDef>& Fields() const override { return *fields_; }
  Value Get(size_t field) const override { return values_[field]; }
  void GetInto(size_t field, Value* out) const override { *out = values_[field]; }
  const std::vector<Value>& values() const { return values_; }

 private:
  const std::vector<FieldDef>* fields_;
  std::vector<Value> values_;
};

// Turns a platform failure into the engine error for it: 5041 for a missing file or folder,
// 5035 for a share-mode conflict, 5045 for anything else. what names the operation and file.
EngineStatus FromPlatform(const platform::Status& s, const std::string& what);

// The byte the update lock covers: far beyond any table data (a table holds at most 2^32
// records of at most 64 KiB), below the bytes the platform reserves for share modes.
inline constexpr uint64_t kUpdateLockOffset = 0x7fff'fffe'0000'0000;

// True when path's file name ends in ".ADT" (any letter case). Only such files are tables: the
// index file of a table is its name with ".Adi" for ".ADT", so two tables of one base name and
// different extensions would share, and damage, one index file.
bool HasTableExtension(const std::string& path);

class TableFile : public RecordSource {
 public:
  // Creates a new, empty table at path (fails with 5096 when a file is there; 5149 for bad
  // fields; 5059 when path does not end in ".ADT"). The file is written, synced and closed
  // again. Open refuses such a path with 5059 as well.
  static EngineStatus Create(platform::Env* env, const std::string& path,
                             const std::vector<FieldDef>& fields);

  // Opens path with the given share mode, for reading and writing unless read_only.
  static EngineStatus Open(platform::Env* env, const std::string& path, platform::ShareMode share,
                           bool read_only, std::unique_ptr<TableFile>* out);

  const std::string& Path() const { return path_; }
  const TableHeader& Header() const { return header_; }
  const std::vector<FieldDef>& Fields() const override { return header_.fields; }
  uint32_t RecordCount() const { return header_.record_count; }
  bool ReadOnly() const { return read_only_; }

  // Re-reads the record count (another shared handle may have appended). 5050 when the header
  // changed shape or the file is shorter than the count says.
  EngineStatus Refresh();

  // Reads record recno (1..RecordCount()).
  EngineStatus Read(uint32_t recno, std::vector<Value>* values, bool* deleted);

  // Appends one live record; *recno receives its number. values: one per field, each of the
  // field's kind or null. Errors: 5045 on I/O failure (the count is then unchanged).
  EngineStatus Append(const std::vector<Value>& values, uint32_t* recno);

  // Rewrites record recno with the deleted mark set.
  EngineStatus MarkDeleted(uint32_t recno);

  EngineStatus Sync();

  // --- changes (see the promises above); the caller holds the update lock throughout ------
  void BeginChange();
  bool ChangeOpen() const { return change_.has_value(); }
  // The count on disk when the change began.
  uint32_t CommittedCount() const { return change_ ? change_->committed_count : RecordCount(); }
  // True when WriteChange must overwrite records that existed when the change began.
  bool ChangeRewritesRecords() const;
  // The bytes WriteChange will overwrite: the header and the records it marks deleted.
  EngineStatus ChangeOriginals(std::vector<index::SavedBytes>* out);
  // Writes the marks and the header (with the new count) and syncs; ends the change. On
  // failure the change is dropped and the file may be half-written (restore the journal).
  EngineStatus WriteChange();
  // Forgets the change: the count goes back to the one on disk, pending marks are dropped.
  void DropChange();
  // Writes saved bytes back (a journal's), syncs and re-reads the header.
  EngineStatus Restore(const std::vector<index::SavedBytes>& saved);

  // Takes the update lock, waiting while another handle holds it. Nested calls count; the
  // lock is released by the matching last UnlockUpdates (and when the file closes). Callers
  // that change the records or orders hold it across the whole change and re-read what they
  // rely on (Refresh) once they have it. Errors: 5059 on a read-only handle, 5045 when the
  // operating system refuses the lock.
  EngineStatus LockUpdates();
  void UnlockUpdates();

  EngineStatus ForEach(const std::function<EngineStatus(uint32_t, const RecordView&)>& visit)
      override;

 private:
  TableFile() = default;
  EngineStatus CheckSize();
  // ForEach over more than one chunk of records, checks made on a helper thread.
  EngineStatus ScanWithHelper(
      const std::function<EngineStatus(uint32_t, const RecordView&)>& visit);
  EngineStatus WriteCount(uint32_t count);
  uint64_t RecordOffset(uint32_t recno) const {
    return header_.header_length + uint64_t(recno - 1) * header_.record_length;
  }

  struct Change {
    uint32_t committed_count;  // set by BeginChange (no initializer here: clang then refuses
                               // optional::emplace inside the enclosing class)
    std::map<uint32_t, std::string> marks;  // recno -> record bytes with the deleted mark
  };
  std::optional<Change> change_;

  std::string path_;
  std::unique_ptr<platform::File> file_;
  TableHeader header_;
  bool read_only_ = false;
  int update_depth_ = 0;  // nesting of LockUpdates
};

// Holds a TableFile's update lock for one scope. status() tells whether it was taken.
class UpdateLock {
 public:
  explicit UpdateLock(TableFile* file) : file_(file), status_(file->LockUpdates()) {}
  ~UpdateLock() {
    if (status_.ok()) file_->UnlockUpdates();
  }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;
  const EngineStatus& status() const { return status_; }

 private:
  TableFile* file_;
  EngineStatus status_;
};

}  // namespace inxbld::dbengine
