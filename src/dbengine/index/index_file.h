// The structural index file of a table: every index order of the table, each a B+tree of
// (key, record number) entries with its own page size. Byte layout: top of index_format.h and
// docs/dbengine-index-format.md.
//
// CMake target: inxbld_dbengine_index (static, position-independent; links
// inxbld_dbengine_expr, inxbld_dbengine_collation, inxbld_platform).
//
// Promises:
//  * Orders are built in bulk: one scan of the records, keys sorted within the sort budget
//    (sorted runs merged through temporary files beside the index file above it), pages
//    written bottom-up past the old end of the file, then one directory and the header written
//    last and synced. A creation that fails for any reason (expression, duplicate key, I/O)
//    leaves the file byte-for-byte as it was.
//  * Unique orders hold each key once; null and the empty text are the same (empty) key.
//    A duplicate is engine error 7059 naming the order and the key. InsertRecordKeys checks
//    every unique order before it writes anything.
//  * Every page and the header carry a checksum; an unknown format version, a short file, a
//    bad checksum or a structure that does not add up is engine error 5050 naming the file and
//    the page (block number), never a crash, a hang or a wrong answer.
//  * Pages are addressed in blocks of 512 bytes; page sizes are 512, 1024, 2048, 4096, 8192.
//  * Named auxiliary data (full-text indexes) lives in the same file, listed in the directory
//    apart from the orders, written past the old end and committed like a build: replacing
//    it either happens whole or leaves the file byte-for-byte as it was. Orders() never lists
//    it. Its bytes carry a checksum; damage is 5050 naming the file and the data's page.
//  * Other errors: 5045 when the operating system refuses a read or write (the file named);
//    5059 for a page size that is not one of those, an empty or over-long tag (128 bytes), or
//    a key too long to fit two to a page.
//
// Thread safety: none (FindOpen's list of open files excepted); one IndexFile per open table, used by one thread at a time. Cursors are
// invalidated by any change made through the IndexFile and must not outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/expr/key_expression.h"
#include "dbengine/common/record_source.h"
#include "dbengine/common/value.h"
#include "platform/env.h"

namespace inxbld::dbengine::index {

// Order options, as the C API passes them.
inline constexpr uint32_t kOptionUnique = 1;
inline constexpr uint32_t kOptionCompound = 2;  // informational: set when the key has ";"
inline constexpr uint32_t kOptionDescending = 8;

inline constexpr uint32_t kDefaultPageSize = 1024;
inline constexpr size_t kDefaultSortBudget = 16u << 20;  // bytes of keys sorted in memory

bool IsValidPageSize(uint32_t page_size);

struct OrderInfo {
  std::string name;        // tag, as created (looked up without regard to letter case)
  std::string expression;  // key expression text
  uint32_t options = 0;    // kOption* bits
  uint32_t page_size = 0;
  uint32_t key_count = 0;  // entries in the tree
  uint32_t key_length = 0; // bytes of one key
};

// Kinds of auxiliary data.
inline constexpr uint32_t kAuxFullText = 1;

// Bytes at an offset of a file: what a change will overwrite, kept for a rollback journal.
struct SavedBytes {
  uint64_t offset = 0;
  std::string bytes;
};

// One named piece of auxiliary data.
struct AuxBlob {
  std::string name;
  std::string bytes;
};

class IndexFile;

// Walks one order in key order (descending orders: largest value first).
class Cursor {
 public:
  ~Cursor();
  // Positions on the first entry; AtEnd() when the order is empty.
  EngineStatus First();
  // Positions on the first entry whose key is >= key in the order's direction. key holds key
  // bytes as KeyExpression::Evaluate writes them (not inverted), up to the key length; a
  // shorter key matches as a prefix.
  EngineStatus Seek(const std::string& key);
  // Moves to the next entry. Precondition: !AtEnd().
  EngineStatus Next();
  bool AtEnd() const;
  uint32_t Recno() const;
  // The stored key of the current entry (inverted for descending orders). Precondition: !AtEnd().
  std::string Key() const;

 private:
  friend class IndexFile;
  struct Impl;
  explicit Cursor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class IndexFile {
 public:
  ~IndexFile();

  // Turns file (open for reading and writing) into an empty index file: any content is
  // discarded, the header written and synced. fields are the table's fields; the collation
  // sorts character keys. env creates the temporary files of large sorts.
  static EngineStatus Create(platform::Env* env, std::unique_ptr<platform::File> file,
                             std::vector<FieldDef> fields,
                             std::shared_ptr<const collation::Collation> collation,
                             std::unique_ptr<IndexFile>* out);

  // Opens an existing index file: checks the header and directory and parses every order's
  // expression. Errors: 5050 (corrupt, truncated, unknown version), 5051 (an expression no
  // longer fits the fields); *out unchanged.
  static EngineStatus Open(platform::Env* env, std::unique_ptr<platform::File> file,
                           std::vector<FieldDef> fields,
                           std::shared_ptr<const collation::Collation> collation,
                           std::unique_ptr<IndexFile>* out);

  const std::string& Path() const;

  // The IndexFile open in this process on path (exactly as its file names it; the newest when
  // several are), or nullptr. Lets code that knows only a table's path reach the index file
  // the table holds open, perhaps exclusively. The caller must be the thread that uses that
  // IndexFile, and must not keep the pointer.
  static IndexFile* FindOpen(const std::string& path);
  // Re-reads header and directory when another handle has changed the file.
  EngineStatus Refresh();

  // The orders on disk, in creation order.
  const std::vector<OrderInfo>& Orders() const;
  // Position of the order named tag (letter case ignored), or -1.
  int FindOrder(const std::string& tag) const;
  const expr::KeyExpression& Expression(size_t order) const;

  // Creates order tag over the records of source; an existing tag of that name is replaced
  // (rebuilt under the new definition, keeping its position). page_size 0 means
  // kDefaultPageSize. sort_budget: bytes of keys sorted in memory before runs spill to
  // temporary files. Errors: 5051 expression, 7059 duplicate in a unique order, 5050/I/O
  // errors; in every failure the file is unchanged.
  EngineStatus CreateOrder(const std::string& tag, const std::string& expression,
                           uint32_t options, uint32_t page_size, RecordSource& source,
                           size_t sort_budget = kDefaultSortBudget);

  // Rebuilds every order with the given page size (0: each keeps its own) in one scan of
  // source. Without orders: success, nothing written. Failure leaves the file unchanged.
  EngineStatus ReindexAll(uint32_t page_size, RecordSource& source,
                          size_t sort_budget = kDefaultSortBudget);

  // Adds the keys of a new record to every order. A duplicate in a unique order is 7059 and
  // nothing is written.
  EngineStatus InsertRecordKeys(uint32_t recno, const RecordView& record);
  // Removes the keys record (as it was indexed) had in every order. A missing entry is 5050.
  EngineStatus DeleteRecordKeys(uint32_t recno, const RecordView& record);
  // Both write their pages, the directory and the header straight away unless a change is
  // open. A failure other than 7059 leaves the file possibly half-changed (no change open) or
  // drops the open change (nothing written); either way the state is read again from the file.

  // --- changes of record maintenance (index_change.cpp) ------------------------------------
  // An open change keeps every page InsertRecordKeys and DeleteRecordKeys alter in memory
  // (later reads and cursors see them) and leaves the file untouched until WriteChange, so a
  // caller can first journal what will be overwritten. Refresh does nothing while it is open.
  // Precondition of CreateOrder, ReindexAll and ReplaceAux: no change open (their commit
  // would write a directory naming pages that exist only in memory).
  void BeginChange();
  bool ChangeOpen() const;
  // True when the open change alters the file at all.
  bool ChangePending() const;
  // The bytes the open change will overwrite within the file as it was when the change began
  // (changed pages, the directory, the header), read from the file, and that file length.
  EngineStatus ChangeOriginals(std::vector<SavedBytes>* out, uint64_t* base_size) const;
  // Writes the change's pages, the directory and the header, syncs, and ends the change. On
  // failure the change is dropped and the file may be half-written: restore it from the
  // journal.
  EngineStatus WriteChange();
  // Ends the open change without writing anything and reads the state from the file again.
  EngineStatus DropChange();
  // Writes saved bytes back, truncates the file to size and syncs: undoes a change from its
  // journal. Then reads the state from the file. No change may be open.
  EngineStatus Restore(const std::vector<SavedBytes>& saved, uint64_t size);
  // The identity the header carries (chosen at Create; 0 for files made before identities).
  uint64_t FileId() const;

  // A cursor over order. Precondition: order < Orders().size().
  EngineStatus OpenCursor(size_t order, std::unique_ptr<Cursor>* out);

  // Checks every order against source: each visible record has its key, no other entries,
  // keys in order, unique orders without duplicates, pages sound. Each problem found is one
  // line in *problems (order named). Returns non-ok only when the check itself cannot run.
  EngineStatus Verify(RecordSource& source, std::vector<std::string>* problems);

  // Names of the auxiliary data of kind, in stored order.
  std::vector<std::string> AuxNames(uint32_t kind) const;
  // Reads every auxiliary datum of kind (checksums checked: 5050 naming file and page).
  EngineStatus ReadAux(uint32_t kind, std::vector<AuxBlob>* out) const;
  // Replaces every auxiliary datum of kind with blobs (none: all of kind removed), in one
  // commit; on failure the file is unchanged. Orders are untouched.
  EngineStatus ReplaceAux(uint32_t kind, const std::vector<AuxBlob>& blobs);

  // The same on an index file reached without the table's fields (its orders are carried
  // along unparsed). file is open for reading (and writing, to replace). Errors as above;
  // the file is closed on return.
  static EngineStatus ReadAuxOfFile(platform::Env* env, std::unique_ptr<platform::File> file,
                                    uint32_t kind, std::vector<AuxBlob>* out);
  static EngineStatus ReplaceAuxOfFile(platform::Env* env, std::unique_ptr<platform::File> file,
                                       uint32_t kind, const std::vector<AuxBlob>& blobs);

  struct Impl;

 private:
  explicit IndexFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace inxbld::dbengine::index
