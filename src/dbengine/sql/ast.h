// The parsed form of the statements of the subset. Produced by Parse (parser.h), read by the
// executor; plain data with no behaviour. Positions are 1-based offsets into the statement
// text, kept so that errors found while executing can still point at their place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dbengine/fulltext/fulltext_options.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine::sql {

// A value written in the statement: a literal, NULL, or a parameter (":name").
struct Operand {
  enum class Kind { kLiteral, kParam };
  Kind kind = Kind::kLiteral;
  Value literal;      // kLiteral (kNull for NULL)
  std::string param;  // kParam: the name without the colon
  size_t pos = 0;
};

enum class CompareOp { kEq, kNe, kLt, kLe, kGt, kGe };

// A predicate tree. Invariants by kind:
//   kCompare: column, op, operand (the column is always on the left after parsing; a literal
//             written first is swapped with its operator mirrored).
//   kIsNull:  column, negated for IS NOT NULL.
//   kAnd, kOr: exactly two children.  kNot: exactly one child.
//   kContains: column and words (the search text as written).
struct Predicate {
  enum class Kind { kCompare, kIsNull, kAnd, kOr, kNot, kContains };
  Kind kind = Kind::kCompare;
  std::string column;
  size_t column_pos = 0;
  CompareOp op = CompareOp::kEq;
  Operand operand;
  bool negated = false;
  std::string words;
  std::vector<std::unique_ptr<Predicate>> children;
  size_t pos = 0;
};

struct TableRef {
  std::string name;  // as written; the folder lookup ignores letter case and adds ".ADT"
  size_t pos = 0;
};

struct DeleteStmt {
  TableRef table;
  std::unique_ptr<Predicate> where;  // none: every record
};

// One option of a full-text index: NAME or NAME=value, as written.
struct FullTextOptionText {
  std::string name;
  std::string value;  // empty when written without "="
  size_t pos = 0;
};

struct CreateIndexStmt {
  std::string name;
  size_t name_pos = 0;
  TableRef table;
  std::string expression;  // the text between the outer parentheses, blanks trimmed
  size_t expression_pos = 0;
  bool unique = false;
  bool descending = false;
  bool content = false;  // full-text index
  std::vector<FullTextOptionText> options;
  fulltext::Options fulltext_options;  // the options above, checked and applied
  std::optional<std::string> noise_words;  // the quoted noise-word list, when given
  size_t noise_pos = 0;
};

struct ColumnDef {
  FieldDef field;
  size_t pos = 0;
};

struct CreateTableStmt {
  TableRef table;
  std::vector<ColumnDef> columns;
};

struct DropIndexStmt {
  TableRef table;
  std::string name;
  size_t name_pos = 0;
};

struct ColumnRef {
  std::string name;
  size_t pos = 0;
};

struct InsertStmt {
  TableRef table;
  std::vector<ColumnRef> columns;  // empty: every column in table order
  std::vector<Operand> values;
  size_t values_pos = 0;
};

struct OrderItem {
  ColumnRef column;
  bool descending = false;
};

struct SelectStmt {
  std::vector<ColumnRef> columns;  // empty: "*"
  TableRef table;
  std::unique_ptr<Predicate> where;
  std::vector<OrderItem> order_by;
};

using Statement =
    std::variant<DeleteStmt, CreateIndexStmt, CreateTableStmt, DropIndexStmt, InsertStmt, SelectStmt>;

// A parameter as it appears in the text, first appearance first; each name once (letter case
// ignored).
struct ParamInfo {
  std::string name;
  size_t pos = 0;
};

}  // namespace inxbld::dbengine::sql
