// An in-memory StatementTarget for the executor's tests: tables are vectors of records, full-
// text indexes are real fulltext::FullTextIndex objects maintained on append and delete, and
// ordinary orders keep their definitions (expressions are checked with the engine's key
// expression parser). A table can be marked as held exclusively by someone else, and the
// target counts the tables open at any moment, so tests can see that statements close them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/fulltext/fulltext_index.h"
#include "dbengine/sql/statement_target.h"

namespace inxbld::dbengine::sql::testing {

struct MemoryOrder {
  std::string name;
  std::string expression;
  uint32_t options = 0;
  int builds = 0;  // times created under this name
};

struct MemoryTable {
  std::vector<FieldDef> fields;
  std::vector<std::vector<Value>> records;  // record n at [n-1]
  std::vector<bool> deleted;
  std::vector<MemoryOrder> orders;
  std::vector<std::unique_ptr<fulltext::FullTextIndex>> fulltext;
  std::vector<std::string> fulltext_names;
  bool held_exclusively = false;  // by another connection or program
  int fail_delete_at = 0;         // the n-th DeleteRecord fails with 5045 (0: never)
  int deletes = 0;
};

class MemoryTarget : public StatementTarget {
 public:
  MemoryTarget();

  // Tables are keyed by upper-cased name with ".ADT" added when there is no extension.
  static std::string Key(const std::string& name);
  MemoryTable* Find(const std::string& name);
  MemoryTable& Add(const std::string& name, std::vector<FieldDef> fields);
  int open_tables() const { return open_; }

  // Checks every full-text index of the table against its live records.
  std::vector<std::string> VerifyFullText(const std::string& name);

  EngineStatus OpenTable(const std::string& name, TableUse use, bool* not_found,
                         std::unique_ptr<TableAccess>* out) override;
  EngineStatus CreateTable(const std::string& name, const std::vector<FieldDef>& fields,
                           bool* exists) override;

 private:
  friend class MemoryAccess;
  std::map<std::string, MemoryTable> tables_;
  std::shared_ptr<const collation::Collation> collation_;
  int open_ = 0;
};

// Text of a value as the case files show it: NULL, text as is, numbers in shortest form,
// dates as YYYY-MM-DD, logicals as TRUE/FALSE.
std::string ShowValue(const Value& v);

}  // namespace inxbld::dbengine::sql::testing
