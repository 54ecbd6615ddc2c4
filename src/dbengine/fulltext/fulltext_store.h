// The full-text indexes of one table, kept in the table's structural index file
// ("<table base>.Adi") as its auxiliary data of kind index::kAuxFullText: one entry per index,
// named after it, holding FullTextIndex::Encode bytes. Loaded when a statement opens the
// table, saved after every change. Deleting the index file drops them with the orders.
//
// Saving replaces every full-text index of the table in one commit of the index file: after a
// stop or a failure at any point the file holds either the old set or the new one, and a
// failed save leaves it byte-for-byte as it was.
//
// Two ways in:
//  * by table path: when this process has the index file open (a table holding it, perhaps
//    exclusively), through that IndexFile (index::IndexFile::FindOpen); otherwise the file
//    is opened shared for the call. Saving creates the index file when the table has none
//    (and removes it again if that save fails).
//  * by the open index::IndexFile of the table: the direct way when the caller holds it.
//
// Thread safety: none; one thread at a time per table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/fulltext/fulltext_index.h"
#include "dbengine/index/index_file.h"
#include "platform/env.h"

namespace inxbld::dbengine::fulltext {

// "<base>.Ftx" for a table path (its extension replaced): where earlier versions kept the
// indexes. Nothing is stored there any more.
std::string StorePathFor(const std::string& table_path);

// "<base>.Adi" for a table path: the index file that holds the indexes.
std::string IndexPathFor(const std::string& table_path);

struct NamedIndex {
  std::string name;
  std::unique_ptr<FullTextIndex> index;
};

// Reads the indexes stored for the table at table_path (none when it has no index file).
// Errors: 5050 naming the file and page when it is damaged; the platform's errors as
// 5045/5035; *out unchanged on failure.
EngineStatus LoadStore(platform::Env* env, const std::string& table_path,
                       std::shared_ptr<const collation::Collation> collation,
                       std::vector<NamedIndex>* out);

// Writes indexes as the table's full-text indexes, replacing all there were (none: all
// removed; an absent index file is then left absent).
EngineStatus SaveStore(platform::Env* env, const std::string& table_path,
                       const std::vector<NamedIndex>& indexes);

// The same through the table's open index file.
EngineStatus LoadStore(const index::IndexFile& file,
                       std::shared_ptr<const collation::Collation> collation,
                       std::vector<NamedIndex>* out);
EngineStatus SaveStore(index::IndexFile* file, const std::vector<NamedIndex>& indexes);

}  // namespace inxbld::dbengine::fulltext
