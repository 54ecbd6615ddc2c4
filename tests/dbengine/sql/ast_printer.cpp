/*
 * Renders a parsed Statement as one line of prefix-notation text, so parser tests can compare
 * whole trees as strings. Print tests each statement kind in the variant with get_if and writes
 * its keywords, table and parts. WHERE clauses go through Where and the recursive Pred, which
 * parenthesises every node as (OPERATOR operands...). Operand_ renders literals and parameters, Op
 * renders comparison signs and Type renders column definitions. None of the helpers keep state, so
 * the output depends only on the tree passed in.
 */
#include "ast_printer.h"

#include "memory_target.h"

namespace inxbld::dbengine::sql::testing {
namespace {

// The trailing "?" is reached only for a value matching none of the enumerators, such as an
// integer cast to CompareOp.
std::string Op(CompareOp op) {
  switch (op) {
    case CompareOp::kEq: return "=";
    case CompareOp::kNe: return "<>";
    case CompareOp::kLt: return "<";
    case CompareOp::kLe: return "<=";
    case CompareOp::kGt: return ">";
    case CompareOp::kGe: return ">=";
  }
  return "?";
}

// Parameters print as ":name". Text literals are wrapped in single quotes and every other literal
// kind goes through ShowValue, so the number 3 and the text '3' print differently.
std::string Operand_(const Operand& o) {
  if (o.kind == Operand::Kind::kParam) return ":" + o.param;
  if (o.literal.kind == Value::Kind::kText) return "'" + o.literal.text + "'";
  return ShowValue(o.literal);
}

// AND and OR read exactly children[0] and children[1], and NOT reads children[0]. For example
// "RECID IS NULL OR RECID = 'x'" prints "(OR (NULL RECID) (= RECID 'x'))", and a negated IS NULL
// prints as NOTNULL.
std::string Pred(const Predicate& p) {
  switch (p.kind) {
    case Predicate::Kind::kAnd: return "(AND " + Pred(*p.children[0]) + " " + Pred(*p.children[1]) + ")";
    case Predicate::Kind::kOr: return "(OR " + Pred(*p.children[0]) + " " + Pred(*p.children[1]) + ")";
    case Predicate::Kind::kNot: return "(NOT " + Pred(*p.children[0]) + ")";
    case Predicate::Kind::kIsNull: return std::string(p.negated ? "(NOTNULL " : "(NULL ") + p.column + ")";
    case Predicate::Kind::kContains: return "(CONTAINS " + p.column + " '" + p.words + "')";
    case Predicate::Kind::kCompare: return "(" + Op(p.op) + " " + p.column + " " + Operand_(p.operand) + ")";
  }
  return "?";
}

// A null where pointer means the statement has no WHERE clause, and nothing is appended.
std::string Where(const std::unique_ptr<Predicate>& p) { return p ? " WHERE " + Pred(*p) : ""; }

// Character types show their length and NUMERIC shows length and decimals, so length 5 with 1
// decimal prints "NUMERIC(5,1)". The other types print only their name.
std::string Type(const FieldDef& f) {
  switch (f.type) {
    case FieldType::kCharacter: return "CHAR(" + std::to_string(f.length) + ")";
    case FieldType::kCiCharacter: return "CICHAR(" + std::to_string(f.length) + ")";
    case FieldType::kNumeric: return "NUMERIC(" + std::to_string(f.length) + "," + std::to_string(f.decimals) + ")";
    case FieldType::kInteger: return "INTEGER";
    case FieldType::kDate: return "DATE";
    case FieldType::kLogical: return "LOGICAL";
  }
  return "?";
}

}  // namespace

std::string Print(const Statement& s) {
  if (auto* d = std::get_if<DeleteStmt>(&s)) return "DELETE " + d->table.name + Where(d->where);
  if (auto* d = std::get_if<SelectStmt>(&s)) {
    std::string out = "SELECT";
    // An empty column list stands for "SELECT *", and the star is printed only then.
    if (d->columns.empty()) out += " *";
    for (const auto& c : d->columns) out += " " + c.name;
    out += " FROM " + d->table.name + Where(d->where);
    // Each ORDER BY term prints as " ORDER col", adding " DESC" only when descending, so an
    // explicit ASC and no direction print the same.
    for (const auto& o : d->order_by) out += std::string(" ORDER ") + o.column.name + (o.descending ? " DESC" : "");
    return out;
  }
  if (auto* d = std::get_if<InsertStmt>(&s)) {
    std::string out = "INSERT " + d->table.name;
    for (const auto& c : d->columns) out += " " + c.name;
    out += " VALUES";
    for (const auto& v : d->values) out += " " + Operand_(v);
    return out;
  }
  if (auto* d = std::get_if<CreateTableStmt>(&s)) {
    std::string out = "CREATE TABLE " + d->table.name;
    for (const auto& c : d->columns) out += " " + c.field.name + " " + Type(c.field);
    return out;
  }
  if (auto* d = std::get_if<CreateIndexStmt>(&s)) {
    std::string out = std::string("CREATE ") + (d->unique ? "UNIQUE " : "") + "INDEX " + d->name +
                      " ON " + d->table.name + " [" + d->expression + "]" + (d->descending ? " DESC" : "");
    // Only full-text (CONTENT) indexes print their options: the min and max word lengths, then
    // "replace" for NoiseMode::kReplace and "add" for any other mode, then the noise-word list in
    // quotes when one was given.
    if (d->content) {
      out += " CONTENT min=" + std::to_string(d->fulltext_options.min_word_length) +
             " max=" + std::to_string(d->fulltext_options.max_word_length) +
             (d->fulltext_options.noise == fulltext::NoiseMode::kReplace ? " replace" : " add");
      if (d->noise_words) out += " '" + *d->noise_words + "'";
    }
    return out;
  }
  // Any alternative not tested above falls to std::get<DropIndexStmt>, which throws
  // std::bad_variant_access if the statement is of another kind.
  const auto& d = std::get<DropIndexStmt>(s);
  return "DROP INDEX " + d.name + " ON " + d.table.name;
}

}  // namespace inxbld::dbengine::sql::testing
