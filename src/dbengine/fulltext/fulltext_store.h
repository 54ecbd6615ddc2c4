// The full-text indexes of one table, kept beside it in "<table base>.Ftx" (the structural
// index file has no place for them yet). Loaded when a statement opens the table, saved after
// every change.
//
// File layout (little-endian): "FTS1", u32 index count, per index u16 name length + name,
// u32 length + FullTextIndex::Encode bytes; then u32 CRC-32 of everything before it.
//
// Replacing the file survives a stop at any point:
//   1. the new content goes to "<file>.new", which is synced;
//   2. the old file is deleted;
//   3. "<file>.new" is renamed to the file.
// Load takes the file when it exists (a leftover "<file>.new" is then incomplete and deleted);
// without it, a "<file>.new" is complete (step 2 only runs after step 1 is synced) and is
// moved into place first. A missing file means no full-text indexes.
//
// Thread safety: none; one thread at a time per store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine_status.h"
#include "dbengine/fulltext/fulltext_index.h"
#include "platform/env.h"

namespace inxbld::dbengine::fulltext {

// "<base>.Ftx" for a table path (its extension replaced).
std::string StorePathFor(const std::string& table_path);

struct NamedIndex {
  std::string name;
  std::unique_ptr<FullTextIndex> index;
};

// Reads the indexes stored for the table at table_path. Errors: 5050 naming the file when it
// is damaged; the platform's errors as 5045/5035; *out unchanged on failure.
EngineStatus LoadStore(platform::Env* env, const std::string& table_path,
                       std::shared_ptr<const collation::Collation> collation,
                       std::vector<NamedIndex>* out);

// Writes indexes as the table's store (deleting the store when indexes is empty).
EngineStatus SaveStore(platform::Env* env, const std::string& table_path,
                       const std::vector<NamedIndex>& indexes);

}  // namespace inxbld::dbengine::fulltext
