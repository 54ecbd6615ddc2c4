// Record filters ("AOF" expressions) such as "Type = 'U' ": comparisons of fields, literals
// and expression values with =, <>, <, >, <=, >=, IS NULL and IS NOT NULL, joined with AND, OR,
// NOT and parentheses. Grammar: docs/dbengine-expressions.md.
//
// CMake target: inxbld_dbengine_expr.
//
// Semantics: character values compare by the collation, trailing blanks ignored, exactly
// (no prefix match); a comparison with a null operand is false (only IS NULL sees nulls), so
// for a character field "F = ''" holds for the empty text and not for null.
//
// Thread safety: a parsed FilterExpression is immutable; Matches may run on many threads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbengine/collation/collation.h"
#include "dbengine/common/engine_status.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine::expr {

class FilterExpression {
 public:
  ~FilterExpression();

  // On failure: engine error 5051 quoting the expression; *out unchanged.
  static EngineStatus Parse(const std::string& text, const std::vector<FieldDef>& fields,
                            std::shared_ptr<const collation::Collation> collation,
                            std::unique_ptr<FilterExpression>* out);

  const std::string& Text() const { return text_; }
  bool Matches(const RecordView& record) const;

  struct Cond;  // filter_expression.cpp

 private:
  FilterExpression();
  std::string text_;
  std::unique_ptr<Cond> root_;
  std::shared_ptr<const collation::Collation> collation_;
};

}  // namespace inxbld::dbengine::expr
