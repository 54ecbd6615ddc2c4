// The rollback journal of a table: the original bytes of everything one change (appends and
// deletions with their index maintenance) will overwrite in the table file and its index file,
// written and synced before the first byte is overwritten and removed once the change is
// complete and synced. Layout: docs/dbengine-table-format.md, "Rollback journal".
//
// Promises:
//  * ReadJournal tells a complete journal from one that was being written when its writer
//    stopped (short, wrong magic, or trailer checksum mismatch): only a complete one is ever
//    applied. A journal is written in full before anything it covers is changed, so an
//    incomplete one covers nothing and is simply removed.
//  * The journal names the index file it belongs to by the identity in that file's header,
//    and the table layout and count it started from; ApplyJournal (table.cpp) checks both, so
//    a journal left beside a table whose index file was deleted and created anew never
//    touches the new file.
//  * Every file access goes through the Env the table was opened with.
//
// Thread safety: none; the caller holds the table's update lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/index/index_file.h"
#include "platform/env.h"

namespace inxbld::dbengine {

// The journal path of a table path: the extension (from the last "." of the file name)
// replaced by, or a name without one extended by, ".jnl".
std::string JournalPathFor(const std::string& table_path);

struct JournalContents {
  // The table as the change found it.
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint32_t record_count = 0;
  std::vector<index::SavedBytes> table;  // original bytes of the table file
  // The index file as the change found it; index_id 0: the change did not touch it.
  uint64_t index_id = 0;
  uint64_t index_size = 0;
  std::vector<index::SavedBytes> index;  // original bytes of the index file
};

// Creates (or replaces) the journal at path, writes contents in one piece, syncs, closes, and
// syncs the folder so that the journal's name survives a power loss as well.
EngineStatus WriteJournal(platform::Env* env, const std::string& path,
                          const JournalContents& contents);

// Reads the journal at path. *complete false (and *out untouched) for a journal cut short or
// damaged. Errors: only when the file cannot be read at all (5045).
EngineStatus ReadJournal(platform::Env* env, const std::string& path, bool* complete,
                         JournalContents* out);

// Ends the journal: overwrites its magic with zeros and syncs it, so that it can never be read
// as complete again (a power loss may bring back the name of a deleted file), then deletes it.
// A journal that is already gone is fine. Errors: 5045 when it cannot be overwritten; a
// refused delete is not one (what stays is an invalidated journal).
EngineStatus RemoveJournal(platform::Env* env, const std::string& path);

}  // namespace inxbld::dbengine
