// What the executor needs from the engine to run a statement on the free tables of one
// connection's folder. The table layer implements it over its table and index files; tests
// implement it in memory.
//
// Contract for implementers:
//  * Table names arrive as written in the statement. The implementation finds the table in
//    the connection's folder without regard to letter case; a name without extension means
//    the ".ADT" file. A table that is not there is reported as kTableNotFound (a plain flag,
//    the executor words the SQL error).
//  * OpenTable honours locks: a table held exclusively by another connection or program is
//    refused with the engine's own error (5035), passed through unchanged. A table opened here
//    is closed when its TableAccess is destroyed; the executor destroys every table before it
//    returns.
//  * TableAccess::DeleteRecord removes the record from every order of the table, full-text
//    indexes included, so that the table verifies afterwards.
//  * Append adds the record's keys to every order (a unique order may refuse: 7059).
//
// Thread safety: one statement at a time per target.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/fulltext/fulltext_options.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine::sql {

// How a statement uses a table.
enum class TableUse {
  kRead,       // SELECT
  kWrite,      // INSERT, DELETE: shared, but refused while someone holds it exclusively
  kStructure,  // CREATE INDEX, DROP INDEX: as the index layer needs for changing orders
};

// A full-text index definition handed to the table layer.
struct FullTextDefinition {
  std::string name;
  std::string column;
  fulltext::Options options;
  std::string noise_words;  // the statement's list, unsplit (empty when none)
};

class TableAccess {
 public:
  virtual ~TableAccess() = default;
  virtual const std::vector<FieldDef>& Fields() const = 0;
  // Sorts and compares character values of this table.
  virtual const collation::Collation& Collation() const = 0;

  // Visits every live record in record-number order; stops at, and returns, the first error.
  virtual EngineStatus ForEach(
      const std::function<EngineStatus(uint32_t recno, const RecordView& record)>& visit) = 0;

  virtual EngineStatus DeleteRecord(uint32_t recno) = 0;
  // Groups the deletions of one statement into one change of the table: EndChange makes them
  // durable together, AbandonChange (after a failed one) writes none of them. Tables without
  // such changes keep the defaults, where every deletion stands on its own.
  virtual EngineStatus BeginChange() { return EngineStatus::Ok(); }
  virtual EngineStatus EndChange() { return EngineStatus::Ok(); }
  virtual void AbandonChange() {}
  virtual EngineStatus Append(const std::vector<Value>& values, uint32_t* recno) = 0;

  // Creates (or rebuilds, when the name exists) an ordinary order.
  virtual EngineStatus CreateOrder(const std::string& name, const std::string& expression,
                                   uint32_t options) = 0;
  // Creates (or rebuilds, when the name exists) a full-text index over one character column.
  virtual EngineStatus CreateFullTextIndex(const FullTextDefinition& definition) = 0;
  // Removes an order or full-text index; *found false when there is none of that name.
  virtual EngineStatus DropOrder(const std::string& name, bool* found) = 0;

  // The records holding every searchable word of words, from a full-text index over column.
  // *has_index false when the column has no full-text index.
  virtual EngineStatus FullTextSearch(const std::string& column, const std::string& words,
                                      bool* has_index, std::vector<uint32_t>* recnos) = 0;
};

class StatementTarget {
 public:
  virtual ~StatementTarget() = default;
  // *not_found set (and OK returned) when the folder has no such table.
  virtual EngineStatus OpenTable(const std::string& name, TableUse use, bool* not_found,
                                 std::unique_ptr<TableAccess>* out) = 0;
  // *exists set (and OK returned) when a table of that name is already there.
  virtual EngineStatus CreateTable(const std::string& name, const std::vector<FieldDef>& fields,
                                   bool* exists) = 0;
};

}  // namespace inxbld::dbengine::sql
