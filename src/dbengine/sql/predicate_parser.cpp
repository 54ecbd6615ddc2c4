// The predicate and value rules of the parser (parser_internal.h):
//   predicate := term {OR term};  term := factor {AND factor}
//   factor    := NOT factor | ( predicate ) | CONTAINS ( column , 'words' ) | comparison
#include <charconv>

#include "dbengine/sql/parser_internal.h"

namespace inxbld::dbengine::sql::internal {

// predicate := and-term {OR and-term}
EngineStatus Parser::ParsePredicate(std::unique_ptr<Predicate>* out, int depth) {
  // depth counts only NOT and parenthesis levels; starting from 0, the 65th nested level fails
  // here or in ParseNot.
  if (depth > kMaxPredicateDepth) {
    return SqlError(native::kTooDeep, Peek().pos, "the condition is nested too deeply");
  }
  // Each OR operand is a whole AND chain, so AND binds tighter: a OR b AND c becomes OR(a, AND(b,
  // c)).
  EngineStatus s = ParseAnd(out, depth);
  while (s.ok() && IsWord("OR")) {
    size_t pos = Peek().pos;
    ++at_;
    std::unique_ptr<Predicate> rhs;
    s = ParseAnd(&rhs, depth);
    // Counted before combining; chained_ covers the AND and OR terms of all clauses in the
    // statement together.
    if (s.ok()) s = CountNode(pos);
    // Chains associate to the left: a OR b OR c becomes OR(OR(a, b), c).
    if (s.ok()) *out = Combine(Predicate::Kind::kOr, std::move(*out), std::move(rhs), pos);
  }
  return s;
}

EngineStatus Parser::ParseAnd(std::unique_ptr<Predicate>* out, int depth) {
  EngineStatus s = ParseNot(out, depth);
  while (s.ok() && IsWord("AND")) {
    size_t pos = Peek().pos;
    ++at_;
    std::unique_ptr<Predicate> rhs;
    s = ParseNot(&rhs, depth);
    if (s.ok()) s = CountNode(pos);
    if (s.ok()) *out = Combine(Predicate::Kind::kAnd, std::move(*out), std::move(rhs), pos);
  }
  return s;
}

// AND and OR chains grow the tree one level per term; their number is bounded so that
// walking and freeing the tree stays within the stack.
EngineStatus Parser::CountNode(size_t pos) {
  // The 1001st AND or OR term in the statement fails, at the position of its keyword.
  if (++chained_ > kMaxChainedConditions) {
    return SqlError(native::kTooDeep, pos, "the condition has too many AND and OR terms");
  }
  return EngineStatus::Ok();
}

std::unique_ptr<Predicate> Parser::Combine(Predicate::Kind kind, std::unique_ptr<Predicate> a,
                                          std::unique_ptr<Predicate> b, size_t pos) {
  auto p = std::make_unique<Predicate>();
  p->kind = kind;
  // pos is the position of the AND or OR keyword.
  p->pos = pos;
  p->children.push_back(std::move(a));
  p->children.push_back(std::move(b));
  return p;
}

EngineStatus Parser::ParseNot(std::unique_ptr<Predicate>* out, int depth) {
  if (depth > kMaxPredicateDepth) {
    return SqlError(native::kTooDeep, Peek().pos, "the condition is nested too deeply");
  }
  if (IsWord("NOT")) {
    auto p = std::make_unique<Predicate>();
    p->kind = Predicate::Kind::kNot;
    p->pos = Peek().pos;
    ++at_;
    std::unique_ptr<Predicate> child;
    // Each NOT adds one level; NOT NOT x keeps both nodes rather than cancelling them.
    EngineStatus s = ParseNot(&child, depth + 1);
    if (!s.ok()) return s;
    p->children.push_back(std::move(child));
    *out = std::move(p);
    return s;
  }
  if (Peek().kind == Tok::kLParen) {
    ++at_;
    // Parentheses add a level but no node of their own; the inner tree is returned directly.
    EngineStatus s = ParsePredicate(out, depth + 1);
    if (s.ok()) s = Expect(Tok::kRParen, ")");
    return s;
  }
  // CONTAINS is a keyword only when "(" follows; otherwise it is read as a column name in a
  // comparison.
  if (IsWord("CONTAINS") && Peek(1).kind == Tok::kLParen) return ParseContains(out);
  return ParseComparison(out);
}

EngineStatus Parser::ParseContains(std::unique_ptr<Predicate>* out) {
  auto p = std::make_unique<Predicate>();
  p->kind = Predicate::Kind::kContains;
  p->pos = Peek().pos;
  // Skipping two tokens is sound because ParseNot checked both.
  at_ += 2;  // CONTAINS (
  EngineStatus s = Name(&p->column, &p->column_pos, "a column name");
  if (s.ok()) s = Expect(Tok::kComma, ",");
  if (s.ok()) {
    // The search words must be a string literal; a parameter is not accepted here.
    if (Peek().kind != Tok::kString) return Unexpected("the search words as a string");
    p->words = Peek().text;
    ++at_;
    s = Expect(Tok::kRParen, ")");
  }
  if (s.ok()) *out = std::move(p);
  return s;
}

bool Parser::IsCompare(Tok k) {
  return k == Tok::kEq || k == Tok::kNe || k == Tok::kLt || k == Tok::kLe || k == Tok::kGt ||
         k == Tok::kGe;
}

CompareOp Parser::ToOp(Tok k, bool mirrored) {
  switch (k) {
    case Tok::kEq: return CompareOp::kEq;
    case Tok::kNe: return CompareOp::kNe;
    // mirrored is set when the value comes first: 5 < col means col > 5, so < and > swap, as do <=
    // and >=, while = and <> stay.
    case Tok::kLt: return mirrored ? CompareOp::kGt : CompareOp::kLt;
    case Tok::kLe: return mirrored ? CompareOp::kGe : CompareOp::kLe;
    case Tok::kGt: return mirrored ? CompareOp::kLt : CompareOp::kGt;
    // Only kGe reaches here, since callers check IsCompare first.
    default: return mirrored ? CompareOp::kLe : CompareOp::kGe;
  }
}

bool Parser::StartsOperand() const {
  Tok k = Peek().kind;
  // A "-" counts as a start even without a number after it, leaving ParseOperand to report the
  // error; unquoted NULL, TRUE and FALSE are taken as values, not column names.
  return k == Tok::kString || k == Tok::kNumber || k == Tok::kMinus || k == Tok::kParam ||
         IsWord("NULL") || IsWord("TRUE") || IsWord("FALSE");
}

// column op operand | column IS [NOT] NULL | operand op column
EngineStatus Parser::ParseComparison(std::unique_ptr<Predicate>* out) {
  auto p = std::make_unique<Predicate>();
  p->pos = Peek().pos;
  EngineStatus s;
  if (StartsOperand()) {
    // The value-first form is stored as column op value with the operator mirrored, so later
    // stages see one shape.
    s = ParseOperand(&p->operand);
    if (!s.ok()) return s;
    if (!IsCompare(Peek().kind)) return Unexpected("a comparison operator");
    p->op = ToOp(Peek().kind, true);
    ++at_;
    s = Name(&p->column, &p->column_pos, "a column name");
  } else {
    s = Name(&p->column, &p->column_pos, "a column name or a condition");
    if (!s.ok()) return s;
    if (IsWord("IS")) {
      ++at_;
      p->kind = Predicate::Kind::kIsNull;
      if (IsWord("NOT")) { p->negated = true; ++at_; }
      // IS must be followed by NULL, with an optional NOT between them.
      s = ExpectWord("NULL");
    } else {
      if (!IsCompare(Peek().kind)) return Unexpected("a comparison operator or IS");
      p->op = ToOp(Peek().kind, false);
      ++at_;
      s = ParseOperand(&p->operand);
    }
  }
  if (s.ok()) *out = std::move(p);
  return s;
}

EngineStatus Parser::ParseOperand(Operand* o) {
  const Token& t = Peek();
  o->pos = t.pos;
  if (t.kind == Tok::kString) {
    o->literal = Value::Text(t.text);
  } else if (t.kind == Tok::kNumber || (t.kind == Tok::kMinus && Peek(1).kind == Tok::kNumber)) {
    bool negative = t.kind == Tok::kMinus;
    // After the minus is skipped, Peek() is the number token, which the final ++at_ consumes.
    if (negative) ++at_;
    // from_chars: the number's meaning must not depend on the process's locale.
    const std::string& digits = Peek().text;
    double v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    o->literal = Value::Number(negative ? -v : v);
  } else if (t.kind == Tok::kParam) {
    o->kind = Operand::Kind::kParam;
    o->param = t.text;
    // The name is kept in the operand and also recorded in the statement's parameter list.
    AddParam(t);
  } else if (IsWord("NULL")) {
    o->literal = Value::Null();
  } else if (IsWord("TRUE") || IsWord("FALSE")) {
    o->literal = Value::Logical(IsWord("TRUE"));
  } else {
    return Unexpected("a value (string, number, NULL, TRUE, FALSE or :parameter)");
  }
  ++at_;
  return EngineStatus::Ok();
}

void Parser::AddParam(const Token& t) {
  for (const ParamInfo& p : *params_) {
    // Names compare without regard to ASCII case, with the length check as a quick reject; a
    // repeated :p keeps its first entry and position, so the list follows first appearance.
    if (p.name.size() == t.text.size() && SameWord(p.name, t.text.c_str())) return;
  }
  params_->push_back(ParamInfo{t.text, t.pos});
}

}  // namespace inxbld::dbengine::sql::internal
