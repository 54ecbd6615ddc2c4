/*
 * Executes one parsed statement. Execute picks the statement kind and hands it to a runner that
 * opens the table through the StatementTarget, resolves column names to field positions and fills
 * the ExecResult. Tables, columns and indexes that are not there become SQL errors at the
 * statement position of the name, while errors from the target itself are returned as they came.
 * Each runner holds its TableAccess in a local unique_ptr, so the table is released whenever the
 * runner returns.
 */
#include "dbengine/sql/executor.h"

#include <algorithm>
#include <memory>
#include <set>

#include "dbengine/common/text_case.h"
#include "dbengine/sql/sql_error.h"
#include "dbengine/table/value_text.h"

namespace inxbld::dbengine::sql {
namespace {

// The target reports a missing table as an ok status with the flag set; that case becomes an SQL
// error at the position of the table name. Any other result of OpenTable is returned unchanged.
EngineStatus Open(StatementTarget& target, const TableRef& ref, TableUse use,
                  std::unique_ptr<TableAccess>* out) {
  bool not_found = false;
  EngineStatus s = target.OpenTable(ref.name, use, &not_found, out);
  if (s.ok() && not_found) {
    return SqlError(native::kTableNotFound, ref.pos,
                    "table " + ref.name + " is not in the database folder");
  }
  return s;
}

// FindColumn gives a negative value when the name is absent. That becomes an error at the column's
// position, and *at is left untouched.
EngineStatus Column(const TableAccess& table, const ColumnRef& c, size_t* at) {
  int k = FindColumn(table.Fields(), c.name);
  if (k < 0) {
    return SqlError(native::kColumnNotFound, c.pos, "column " + c.name + " is not in the table");
  }
  *at = static_cast<size_t>(k);
  return EngineStatus::Ok();
}

EngineStatus RunDelete(const DeleteStmt& d, const ParamLookup& params, StatementTarget& target,
                       ExecResult* result) {
  std::unique_ptr<TableAccess> table;
  EngineStatus s = Open(target, d.table, TableUse::kWrite, &table);
  if (!s.ok()) return s;
  std::unique_ptr<BoundPredicate> where;
  if (d.where) {
    s = BoundPredicate::Bind(*d.where, *table, params, &where);
    if (!s.ok()) return s;
  }
  // Collect first: deleting while scanning would change what the scan sees.
  std::vector<uint32_t> doomed;
  s = table->ForEach([&](uint32_t recno, const RecordView& record) {
    if (!where || where->Matches(recno, record)) doomed.push_back(recno);
    return EngineStatus::Ok();
  });
  if (!s.ok()) return s;
  // One change for the whole statement: a table file syncs once, not once per record, and a
  // failure part-way deletes nothing.
  if (!(s = table->BeginChange()).ok()) return s;
  int64_t deleted = 0;
  for (uint32_t recno : doomed) {
    s = table->DeleteRecord(recno);
    if (!s.ok()) {
      // The first failing delete abandons the whole batch and returns its error. affected is not
      // set, so it keeps the -1 that Execute put there.
      table->AbandonChange();
      return s;
    }
    ++deleted;
  }
  if (!(s = table->EndChange()).ok()) return s;
  result->affected = deleted;
  return EngineStatus::Ok();
}

EngineStatus RunSelect(const SelectStmt& d, const ParamLookup& params, StatementTarget& target,
                       ExecResult* result) {
  std::unique_ptr<TableAccess> table;
  EngineStatus s = Open(target, d.table, TableUse::kRead, &table);
  if (!s.ok()) return s;
  const std::vector<FieldDef>& fields = table->Fields();
  std::vector<size_t> shown;
  // An empty column list means SELECT *, which is every field in table order.
  if (d.columns.empty()) {
    for (size_t i = 0; i < fields.size(); ++i) shown.push_back(i);
  }
  for (const ColumnRef& c : d.columns) {
    size_t at = 0;
    if (!(s = Column(*table, c, &at)).ok()) return s;
    shown.push_back(at);
  }
  // ORDER BY columns need not be among the selected ones. This is why the scan below keeps whole
  // records and projects them only after sorting.
  std::vector<std::pair<size_t, bool>> order;  // column, descending
  for (const OrderItem& o : d.order_by) {
    size_t at = 0;
    if (!(s = Column(*table, o.column, &at)).ok()) return s;
    order.emplace_back(at, o.descending);
  }
  std::unique_ptr<BoundPredicate> where;
  if (d.where && !(s = BoundPredicate::Bind(*d.where, *table, params, &where)).ok()) return s;

  std::vector<std::vector<Value>> rows;
  s = table->ForEach([&](uint32_t recno, const RecordView& record) {
    if (where && !where->Matches(recno, record)) return EngineStatus::Ok();
    std::vector<Value> row;
    row.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) row.push_back(record.Get(i));
    rows.push_back(std::move(row));
    return EngineStatus::Ok();
  });
  if (!s.ok()) return s;
  const collation::Collation& coll = table->Collation();
  // The comparator walks the ORDER BY keys in turn and decides at the first unequal one, and DESC
  // flips the test. With no ORDER BY it always answers false, so stable_sort keeps scan order.
  // Example with keys (A asc, B desc), where a = (1,5) and b = (1,9): A ties, B gives c < 0, and
  // desc returns c > 0, which is false. The reverse call returns true, so (1,9) comes first.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    for (const auto& [col, desc] : order) {
      int c = CompareValues(a[col], b[col], fields[col], coll);
      if (c != 0) return desc ? c > 0 : c < 0;
    }
    return false;
  });
  result->has_rows = true;
  for (size_t i : shown) result->columns.push_back(fields[i]);
  for (const auto& row : rows) {
    std::vector<Value> out;
    out.reserve(shown.size());
    for (size_t i : shown) out.push_back(row[i]);
    result->rows.push_back(std::move(out));
  }
  result->affected = static_cast<int64_t>(result->rows.size());
  return EngineStatus::Ok();
}

EngineStatus RunInsert(const InsertStmt& d, const ParamLookup& params, StatementTarget& target,
                       ExecResult* result) {
  std::unique_ptr<TableAccess> table;
  EngineStatus s = Open(target, d.table, TableUse::kWrite, &table);
  if (!s.ok()) return s;
  const std::vector<FieldDef>& fields = table->Fields();
  std::vector<size_t> targets;
  if (d.columns.empty()) {
    for (size_t i = 0; i < fields.size(); ++i) targets.push_back(i);
  }
  std::set<size_t> seen;
  for (const ColumnRef& c : d.columns) {
    size_t at = 0;
    if (!(s = Column(*table, c, &at)).ok()) return s;
    // Duplicates are found by resolved field index, so two spellings that resolve to the same
    // field are refused as well.
    if (!seen.insert(at).second) {
      return SqlError(native::kDuplicateColumn, c.pos, "column " + c.name + " is named twice");
    }
    targets.push_back(at);
  }
  // Example: INSERT INTO t (a, b) VALUES (1, 2, 3) fails with "2 columns but 3 values".
  if (targets.size() != d.values.size()) {
    return SqlError(native::kValueCount, d.values_pos,
                    std::to_string(targets.size()) + " columns but " +
                        std::to_string(d.values.size()) + " values");
  }
  // Fields not assigned below keep a default-constructed Value.
  std::vector<Value> values(fields.size());
  for (size_t k = 0; k < targets.size(); ++k) {
    const FieldDef& f = fields[targets[k]];
    Value v;
    if (!(s = ResolveOperand(d.values[k], f, params, &v)).ok()) return s;
    // A field length of 0 skips this test. Otherwise text longer than the field is refused before
    // the general fit check.
    if (v.kind == Value::Kind::kText && f.length > 0 && v.text.size() > f.length) {
      return SqlError(native::kValueTooLong, d.values[k].pos,
                      "the text is longer than the " + std::to_string(f.length) +
                          " characters of column " + f.name);
    }
    // The checks of import and the append call, so that a dump of the table imports again.
    if (EngineStatus fits = CheckValueFits(f, v); !fits.ok())
      return SqlError(native::kValueOutOfRange, d.values[k].pos, fits.text());
    values[targets[k]] = std::move(v);
  }
  uint32_t recno = 0;
  if (!(s = table->Append(values, &recno)).ok()) return s;
  result->affected = 1;
  return EngineStatus::Ok();
}

EngineStatus RunCreateTable(const CreateTableStmt& d, StatementTarget& target) {
  std::vector<FieldDef> fields;
  std::set<std::string> names;
  for (const ColumnDef& c : d.columns) {
    // Names are compared in ASCII upper case, so "Name" and "NAME" clash.
    if (!names.insert(UpperAscii(c.field.name)).second) {
      return SqlError(native::kDuplicateColumn, c.pos, "column " + c.field.name + " is named twice");
    }
    const FieldDef& f = c.field;
    // Character columns need a nonzero length, and so do numeric ones. With decimals, the length
    // must exceed the decimals by at least two. Example: length 5 allows 3 decimals (3 + 2 = 5),
    // but 4 decimals gives 6 > 5 and is refused.
    const bool bad_size =
        (IsCharacterType(f.type) && f.length == 0) ||
        (f.type == FieldType::kNumeric &&
         (f.length == 0 || (f.decimals > 0 && f.decimals + 2 > f.length)));
    if (bad_size) {
      return SqlError(native::kBadColumnType, c.pos, "column " + f.name + " has an impossible size");
    }
    fields.push_back(c.field);
  }
  bool exists = false;
  EngineStatus s = target.CreateTable(d.table.name, fields, &exists);
  if (s.ok() && exists) {
    return SqlError(native::kTableExists, d.table.pos, "table " + d.table.name + " already exists");
  }
  return s;
}

EngineStatus RunCreateIndex(const CreateIndexStmt& d, StatementTarget& target) {
  std::unique_ptr<TableAccess> table;
  EngineStatus s = Open(target, d.table, TableUse::kStructure, &table);
  if (!s.ok()) return s;
  if (!d.content) {
    // The option bits passed to CreateOrder are 1 for UNIQUE, 8 for DESC, and 2 when the
    // expression contains a semicolon. A unique descending order without a semicolon therefore
    // gets 9.
    uint32_t options = (d.unique ? 1u : 0u) | (d.descending ? 8u : 0u) |
                       (d.expression.find(';') != std::string::npos ? 2u : 0u);
    return table->CreateOrder(d.name, d.expression, options);
  }
  // A full-text index takes its expression as a single column name, which must resolve and be of a
  // character type.
  size_t at = 0;
  if (!(s = Column(*table, ColumnRef{d.expression, d.expression_pos}, &at)).ok()) return s;
  const FieldDef& f = table->Fields()[at];
  if (!IsCharacterType(f.type)) {
    return SqlError(native::kNotCharacterColumn, d.expression_pos,
                    "a full-text index needs a character column; " + f.name + " is not one");
  }
  FullTextDefinition def{d.name, f.name, d.fulltext_options, d.noise_words.value_or("")};
  return table->CreateFullTextIndex(def);
}

EngineStatus RunDropIndex(const DropIndexStmt& d, StatementTarget& target) {
  std::unique_ptr<TableAccess> table;
  EngineStatus s = Open(target, d.table, TableUse::kStructure, &table);
  if (!s.ok()) return s;
  bool found = false;
  // A missing index comes back as an ok status with the flag clear and is reported here as an SQL
  // error at the index name.
  s = table->DropOrder(d.name, &found);
  if (s.ok() && !found) {
    return SqlError(native::kIndexNotFound, d.name_pos,
                    "table " + d.table.name + " has no index " + d.name);
  }
  return s;
}

}  // namespace

EngineStatus Execute(const Statement& statement, const ParamLookup& params,
                     StatementTarget& target, ExecResult* result) {
  *result = ExecResult{};
  if (auto* d = std::get_if<DeleteStmt>(&statement)) return RunDelete(*d, params, target, result);
  if (auto* d = std::get_if<SelectStmt>(&statement)) return RunSelect(*d, params, target, result);
  if (auto* d = std::get_if<InsertStmt>(&statement)) return RunInsert(*d, params, target, result);
  if (auto* d = std::get_if<CreateTableStmt>(&statement)) return RunCreateTable(*d, target);
  if (auto* d = std::get_if<CreateIndexStmt>(&statement)) return RunCreateIndex(*d, target);
  return RunDropIndex(std::get<DropIndexStmt>(statement), target);
}

}  // namespace inxbld::dbengine::sql
