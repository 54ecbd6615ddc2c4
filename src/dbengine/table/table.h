// An open table: its table file together with its structural index file (the same base name
// with the extension ".Adi"), both held open with the same share mode. This is where records
// and index orders meet: appends and deletes keep every order current, orders are created and
// rebuilt from the table's records.
//
// Promises:
//  * A table whose index file is missing opens normally with no orders; the index file is
//    created by the first order and from then on held open with the table's share mode, so
//    that nobody can delete it while the table is open.
//  * Append checks every unique order before anything is written: a duplicate key is engine
//    error 7059 and neither the table nor the index file changes. If the record itself cannot
//    be written, the keys already added are taken out again.
//  * A failed order creation leaves the index file as it was (a freshly created, still empty
//    index file is removed again).
//
//  * An encrypted table (docs/dbengine-encryption.md) opens locked: its table and index files
//    are held with the table's share mode and its fields are known, but records, orders and
//    changes answer engine error 5210 until EnableEncryption is given the right password
//    (a wrong one: 5211, the table stays locked). While enabled, every byte the table writes,
//    index files and temporary sort files included, goes to disk encrypted. DisableEncryption
//    locks it again and forgets the key; the files stay held. A plain table carries none of
//    this and costs nothing extra.
//
//  * Every change (Append, Delete, CreateOrder, Reindex) holds the table file's update lock
//    from before it re-reads the record count and the index directory until the record, the
//    header and every order are written, so shared handles in several processes change the
//    table one at a time and each starts from what the last one left.
//  * Appends and deletions are all or nothing, also when the process stops at any write: the
//    pages, directory and header of the index file and the records and header of the table
//    file they overwrite are first saved in the table's rollback journal (change_journal.h,
//    beside the table, synced), then changed in place and synced, then the journal is removed.
//    Whoever next takes the update lock (a writable Open, any change, Verify) and finds a
//    complete journal writes it back. An append to a table without orders needs no journal:
//    its record is synced before the header counts it.
//  * A batch (BeginBatch .. CommitBatch) makes many appends and deletions one such change.
//
// Thread safety: none; one thread at a time per Table. Several Tables (connections) may have
// the same file open shared; Refresh picks up what the others wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/index/index_file.h"
#include "dbengine/table/table_file.h"
#include "platform/env.h"

namespace inxbld::dbengine {

// The index file path of a table path: the extension (from the last "." of the file name)
// replaced by, or a name without one extended by, ".Adi".
std::string IndexPathFor(const std::string& table_path);

struct JournalContents;

class Table {
 public:
  struct Options {
    bool exclusive = false;
    bool read_only = false;
    std::shared_ptr<const collation::Collation> collation;  // required
    size_t sort_budget = index::kDefaultSortBudget;
  };

  ~Table();

  static EngineStatus Open(platform::Env* env, const std::string& path, const Options& options,
                           std::unique_ptr<Table>* out);

  TableFile& File() { return *file_; }
  const std::vector<FieldDef>& Fields() const { return file_->Fields(); }
  const Options& options() const { return options_; }
  // Null when the table has no index file.
  index::IndexFile* Index() { return index_.get(); }
  // The orders on disk (empty without an index file).
  std::vector<index::OrderInfo> Orders() const;

  // Re-reads the record count and the index directory (other handles may have written, or
  // created the index file).
  EngineStatus Refresh();

  // Creates (or rebuilds under the new definition) order tag. page_size 0: the default.
  EngineStatus CreateOrder(const std::string& tag, const std::string& expression,
                           uint32_t options, uint32_t page_size);
  // Rebuilds every order with page_size (0: each keeps its own). No orders: success.
  EngineStatus Reindex(uint32_t page_size);

  EngineStatus Append(const std::vector<Value>& values, uint32_t* recno);
  EngineStatus Delete(uint32_t recno);

  // One change for many appends and deletions (table_change.cpp): from BeginBatch to
  // CommitBatch they are collected in memory (this handle sees them, others wait on the
  // update lock) and CommitBatch makes them durable together, with one journal and one sync
  // instead of one per record. A duplicate key (7059) refuses only that append; any other
  // failure drops the whole batch, unwritten, and ends it. CreateOrder, Reindex and Verify
  // commit an open batch first; so does the destructor.
  EngineStatus BeginBatch();
  EngineStatus CommitBatch();
  // Ends an open batch without writing anything of it (nothing when none is open).
  void AbandonBatch();
  bool InBatch() const { return batch_lock_.has_value(); }

  // Checks every order against the records; one line per problem.
  EngineStatus Verify(std::vector<std::string>* problems);

  // Encryption. Encrypted(): the table files are encrypted (whether enabled or not).
  // Locked(): encrypted and not enabled on this handle.
  bool Encrypted() const { return encryption_ != nullptr; }
  bool Locked() const;
  // Derives the key from password with the cost stored in the file and opens the records and
  // orders. 5068 when the table is not encrypted or encryption is already enabled; 5211 for a
  // wrong password; 5050 for damaged key headers. On failure the table stays locked.
  EngineStatus EnableEncryption(const std::string& password);
  // Locks the table again and wipes the key. 5068 when encryption is not enabled.
  EngineStatus DisableEncryption();

 private:
  Table() = default;
  // Opens the index file when it exists (found without regard to letter case).
  EngineStatus OpenIndexIfPresent();

  // table_change.cpp. All but RecoverAtOpen expect the update lock to be held.
  // Writes back a complete journal left by a change that did not finish; removes any journal.
  EngineStatus RecoverLeftChange();
  EngineStatus ApplyJournal(const JournalContents& journal);
  // A writable handle that finds a journal takes the update lock and recovers.
  EngineStatus RecoverAtOpen();
  EngineStatus StartChange();
  EngineStatus AppendInChange(const std::vector<Value>& values, uint32_t* recno);
  EngineStatus DeleteInChange(uint32_t recno);
  // Makes the open change durable (journal, in place, sync, journal removed), or drops it.
  EngineStatus FinishChange();
  void DropChange();
  // A failed step of a change: 7059 leaves the change usable; anything else drops it (and
  // ends a batch).
  EngineStatus AfterFailedStep(const EngineStatus& failure);

  struct Encryption;
  // The table file turned out not to be a plain table: when it is an encrypted one, holds its
  // files and opens it locked (*encrypted true); otherwise *encrypted is false.
  EngineStatus OpenEncrypted(const std::string& path, bool* encrypted);
  // file_ as a locked table: the clear field definitions without records.
  EngineStatus OpenLockedView();
  // Opens or creates (fresh) the index file over raw, encrypted when the table is.
  EngineStatus AttachIndex(std::unique_ptr<platform::File> raw, bool fresh);
  // The Env for the index file's own files: encrypting while the table is encrypted.
  platform::Env* IndexEnv();
  EngineStatus NotEnabled() const;
  // s, with the key value left out of a duplicate-key error of an encrypted table (error
  // texts reach logs and dialogs; keys are the table's data).
  EngineStatus Redact(EngineStatus s) const;
  // The same for the lines of Verify: each quoted key becomes "(not shown)".
  static void RedactProblems(std::vector<std::string>* problems);

  platform::Env* env_ = nullptr;
  Options options_;
  std::string index_path_;
  std::unique_ptr<Encryption> encryption_;  // null for a plain table; outlives file_, index_
  std::string journal_path_;
  std::unique_ptr<TableFile> file_;
  std::unique_ptr<index::IndexFile> index_;
  std::optional<UpdateLock> batch_lock_;  // held from BeginBatch to the batch's end
};

}  // namespace inxbld::dbengine
