// A WHERE predicate bound to one open table: column names resolved to positions, values of
// the statement converted to the columns' kinds, CONTAINS answered once from the table's
// full-text index. Evaluation uses three-valued logic: a comparison with a null is unknown,
// and a record matches only when the whole predicate is true.
//
// Value conversions (a mismatch is a 7200 error, native 2206, at the value):
//   character columns take strings; numeric and integer columns take numbers; date columns
//   take 'YYYY-MM-DD' strings; logical columns take TRUE and FALSE. NULL fits every column.
//   An unbound parameter is the empty value of the column's kind ('' / 0 / empty date /
//   FALSE), never null. Character values compare by the table's collation with trailing
//   blanks ignored; columns of the case-insensitive character type also ignore ASCII case.
//
// Thread safety: a bound predicate is immutable; Matches may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/sql/ast.h"
#include "dbengine/sql/statement_target.h"

namespace inxbld::dbengine::sql {

// Finds the value bound to a parameter (name without the colon, letter case ignored); null
// pointer when the parameter has no value and counts as empty.
using ParamLookup = std::function<const Value*(const std::string& name)>;

// Position of column name in fields (letter case ignored), or -1.
int FindColumn(const std::vector<FieldDef>& fields, const std::string& name);

// The operand's value for a column of type field; 7200/2206 when it does not fit.
EngineStatus ResolveOperand(const Operand& operand, const FieldDef& field,
                            const ParamLookup& params, Value* out);

// Orders two values of the same column: <0, 0, >0; null sorts first.
int CompareValues(const Value& a, const Value& b, const FieldDef& field,
                  const collation::Collation& collation);

class BoundPredicate {
 public:
  ~BoundPredicate();
  // Binds p against table. Errors: 7200 with 2202 (unknown column), 2206 (value does not
  // fit), 2204 (CONTAINS without a full-text index), or the table's own error.
  static EngineStatus Bind(const Predicate& p, TableAccess& table, const ParamLookup& params,
                           std::unique_ptr<BoundPredicate>* out);

  bool Matches(uint32_t recno, const RecordView& record) const;

  struct Node;

 private:
  explicit BoundPredicate(std::unique_ptr<Node> root, const collation::Collation* collation);
  std::unique_ptr<Node> root_;
  const collation::Collation* collation_;
};

}  // namespace inxbld::dbengine::sql
