// The statement target of a connection: the free tables of one folder, opened through the
// table layer (table file plus structural index file) with their full-text indexes from the
// table's full-text store (fulltext_store.h).
//
// How statements use tables:
//   kRead       shared, read-only;
//   kWrite      shared, for writing: refused (5035) while another connection or program holds
//               the table exclusively;
//   kStructure  exclusive: changing orders needs the table to itself (5035 otherwise).
// Deleting a record removes it from the table's orders (the table layer) and then from its
// full-text indexes, whose store is saved at once. A stop between the two leaves full-text
// entries for a deleted record: searches skip records that are no longer live, and verifying
// the full-text indexes names such entries.
//
// DROP INDEX of an ordinary order rebuilds the index file without it: the file is deleted and
// every other order created again from its definition and page size.
//
// Thread safety: one statement at a time per target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/sql/statement_target.h"
#include "platform/env.h"

namespace inxbld::dbengine::sql {

class FolderTarget : public StatementTarget {
 public:
  // env and collation must outlive the target; folder is the connection's data path.
  FolderTarget(platform::Env* env, std::string folder,
               std::shared_ptr<const collation::Collation> collation);

  // The path of table name in the folder (letter case ignored, ".ADT" added when the name has
  // no extension); empty when there is no such file.
  std::string FindTable(const std::string& name) const;

  EngineStatus OpenTable(const std::string& name, TableUse use, bool* not_found,
                         std::unique_ptr<TableAccess>* out) override;
  EngineStatus CreateTable(const std::string& name, const std::vector<FieldDef>& fields,
                           bool* exists) override;

 private:
  std::string PathOf(const std::string& name) const;

  platform::Env* env_;
  std::string folder_;
  std::shared_ptr<const collation::Collation> collation_;
};

// Checks the full-text indexes of the table at table_path against its records; one line per
// problem in *problems. Non-ok only when the check cannot run (table or store unreadable).
EngineStatus VerifyFullText(platform::Env* env, const std::string& table_path,
                            std::shared_ptr<const collation::Collation> collation,
                            std::vector<std::string>* problems);

}  // namespace inxbld::dbengine::sql
