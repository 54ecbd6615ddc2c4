/*
 * Parses a filter expression into a tree of Cond nodes and evaluates that tree for each record.
 * FilterParser walks the token list from Tokenize by recursive descent, OR binding loosest, then
 * AND, then NOT and parentheses, then comparisons, and leaves operands to ParseValue. Parser and
 * ParseValue share one DepthBudget, so the operator count and nesting depth are limited across the
 * whole expression. Only the first error message is kept. Parse then requires that every token was
 * consumed and stores the text, the tree and the collation, which Matches hands to Eval.
 */
#include "dbengine/expr/filter_expression.h"

#include "dbengine/common/text_case.h"
#include "dbengine/expr/lexer.h"
#include "dbengine/expr/value_expr.h"

namespace inxbld::dbengine::expr {

// kAnd and kOr use a and b, kNot only a; kCompare uses left, right and op; kIsNull, kIsNotNull and
// kTruth use only left.
struct FilterExpression::Cond {
  enum class Kind { kAnd, kOr, kNot, kCompare, kIsNull, kIsNotNull, kTruth };
  Kind kind = Kind::kTruth;
  std::unique_ptr<Cond> a, b;
  std::unique_ptr<Node> left, right;
  Tok op = Tok::kEq;
};

namespace {

using Cond = FilterExpression::Cond;

class FilterParser {
 public:
  FilterParser(const std::vector<Token>& t, const std::vector<FieldDef>& fields, std::string* error)
      : t_(t), fields_(fields), error_(error) {}

  // Chains lean left: "A OR B OR C" becomes (A OR B) OR C, and "A AND B OR C" becomes (A AND B) OR
  // C.
  std::unique_ptr<Cond> Or() {
    auto left = And();
    while (left && IsWord("OR")) {
      ++pos_;
      if (!CountOperator()) return nullptr;
      auto right = And();
      if (!right) return nullptr;
      left = Join(Cond::Kind::kOr, std::move(left), std::move(right));
    }
    return left;
  }

  size_t pos() const { return pos_; }

 private:
  bool IsWord(const char* w) const {
    // Keywords are identifiers matched without case, so "and" works as AND; reading t_[pos_]
    // relies on the token list ending in a kEnd token, which no branch here steps past.
    return t_[pos_].kind == Tok::kIdent && EqualsNoCase(t_[pos_].text, w);
  }

  std::unique_ptr<Cond> Fail(const std::string& what, size_t at) {
    // A later failure on the way back up keeps the first message; positions are reported 1-based.
    if (error_->empty()) *error_ = what + " at position " + std::to_string(at + 1);
    return nullptr;
  }

  static std::unique_ptr<Cond> Join(Cond::Kind kind, std::unique_ptr<Cond> a,
                                    std::unique_ptr<Cond> b) {
    auto c = std::make_unique<Cond>();
    c->kind = kind;
    c->a = std::move(a);
    c->b = std::move(b);
    return c;
  }

  std::unique_ptr<Cond> And() {
    auto left = Not();
    while (left && IsWord("AND")) {
      ++pos_;
      if (!CountOperator()) return nullptr;
      auto right = Not();
      if (!right) return nullptr;
      left = Join(Cond::Kind::kAnd, std::move(left), std::move(right));
    }
    return left;
  }

  // AND and OR chains add a tree level per term; evaluating and freeing the tree recurses.
  bool CountOperator() {
    // The failure position is that of the AND or OR just consumed, pos_ - 1.
    if (++budget_.operators <= kMaxExpressionOperators) return true;
    Fail("too many operators in the expression", t_[pos_ - 1].pos);
    return false;
  }

  std::unique_ptr<Cond> Not() {
    struct Level {
      int& n;
      // The count rises on entry and the destructor lowers it on every return, so it tracks the
      // NOT and parenthesis levels active at this point, e.g. "NOT (NOT x)" reaches three.
      explicit Level(int& count) : n(++count) {}
      ~Level() { --n; }
    } level(budget_.nesting);
    if (level.n > kMaxExpressionNesting) return Fail("expression nested too deeply", t_[pos_].pos);
    if (IsWord("NOT")) {
      ++pos_;
      auto inner = Not();
      if (!inner) return nullptr;
      return Join(Cond::Kind::kNot, std::move(inner), nullptr);
    }
    if (t_[pos_].kind == Tok::kLParen) {
      ++pos_;
      auto inner = Or();
      if (!inner) return nullptr;
      if (t_[pos_].kind != Tok::kRParen) return Fail("\")\" expected", t_[pos_].pos);
      ++pos_;
      return inner;
    }
    return Comparison();
  }

  // A text literal compared with a date becomes a date.
  bool Coerce(std::unique_ptr<Node>* lit, VType want, size_t at) {
    Scratch v;
    // Only a text literal facing a date is converted; any other case returns false with no
    // message, so the caller can try the other operand.
    if (want != VType::kDate || (*lit)->type() != VType::kText || !(*lit)->Literal(&v))
      return false;
    int32_t julian = 0;
    // Empty text becomes Julian day 0 without being parsed.
    if (!v.text.empty() && !ParseDateText(v.text, &julian)) {
      Fail("\"" + v.text + "\" is not a date", at);
      return false;
    }
    Scratch d;
    d.julian = julian;
    *lit = MakeLiteral(VType::kDate, d);
    return true;
  }

  std::unique_ptr<Cond> Comparison() {
    // at is the left operand's start, kept for messages about the whole comparison.
    const size_t at = t_[pos_].pos;
    auto left = ParseValue(t_, &pos_, fields_, error_, &budget_);
    if (!left) return nullptr;
    auto c = std::make_unique<Cond>();
    if (IsWord("IS")) {
      ++pos_;
      bool negate = false;
      if (IsWord("NOT")) {
        negate = true;
        ++pos_;
      }
      if (!IsWord("NULL")) return Fail("NULL expected", t_[pos_].pos);
      ++pos_;
      c->kind = negate ? Cond::Kind::kIsNotNull : Cond::Kind::kIsNull;
      c->left = std::move(left);
      return c;
    }
    const Tok op = t_[pos_].kind;
    if (op != Tok::kEq && op != Tok::kNe && op != Tok::kLt && op != Tok::kGt &&
        op != Tok::kLe && op != Tok::kGe) {
      // Without a comparison operator only a logical operand stands alone, e.g. a logical field; a
      // text field alone fails here.
      if (left->type() != VType::kLogical) return Fail("comparison expected", t_[pos_].pos);
      c->kind = Cond::Kind::kTruth;
      c->left = std::move(left);
      return c;
    }
    ++pos_;
    const size_t rat = t_[pos_].pos;
    auto right = ParseValue(t_, &pos_, fields_, error_, &budget_);
    if (!right) return nullptr;
    if (left->type() != right->type()) {
      // The right side is converted to the left's type first, then the other way; if Coerce
      // already reported a bad date, that message stays.
      if (!Coerce(&right, left->type(), rat) && !Coerce(&left, right->type(), at)) {
        if (error_->empty()) Fail("values of different types compared", at);
        return nullptr;
      }
    }
    c->kind = Cond::Kind::kCompare;
    c->op = op;
    c->left = std::move(left);
    c->right = std::move(right);
    return c;
  }

  const std::vector<Token>& t_;
  const std::vector<FieldDef>& fields_;
  std::string* error_;
  size_t pos_ = 0;
  DepthBudget budget_;
};

bool Eval(const Cond& c, const RecordView& r, const collation::Collation& coll) {
  switch (c.kind) {
    // AND and OR short-circuit, so the second operand is not evaluated when the first settles the
    // result.
    case Cond::Kind::kAnd: return Eval(*c.a, r, coll) && Eval(*c.b, r, coll);
    case Cond::Kind::kOr: return Eval(*c.a, r, coll) || Eval(*c.b, r, coll);
    case Cond::Kind::kNot: return !Eval(*c.a, r, coll);
    case Cond::Kind::kIsNull:
    case Cond::Kind::kIsNotNull: {
      Scratch v;
      c.left->Eval(r, &v);
      // The null flag is compared with the kind: IS NULL holds for null, IS NOT NULL for non-null.
      return v.null == (c.kind == Cond::Kind::kIsNull);
    }
    case Cond::Kind::kTruth: {
      Scratch v;
      c.left->Eval(r, &v);
      // A null logical value counts as false.
      return !v.null && v.logical;
    }
    case Cond::Kind::kCompare: break;
  }
  // Comparisons never nest, so one pair of buffers per thread serves record after record.
  thread_local Scratch a, b;
  c.left->Eval(r, &a);
  c.right->Eval(r, &b);
  // A null operand makes every operator false, including <>.
  if (a.null || b.null) return false;
  int cmp = 0;
  switch (c.left->type()) {
    case VType::kText: cmp = coll.Compare(a.text, b.text); break;
    case VType::kNumber: cmp = a.number < b.number ? -1 : a.number > b.number ? 1 : 0; break;
    case VType::kDate: cmp = a.julian < b.julian ? -1 : a.julian > b.julian ? 1 : 0; break;
    // False orders before true.
    case VType::kLogical: cmp = int(a.logical) - int(b.logical); break;
  }
  switch (c.op) {
    case Tok::kEq: return cmp == 0;
    case Tok::kNe: return cmp != 0;
    case Tok::kLt: return cmp < 0;
    case Tok::kGt: return cmp > 0;
    case Tok::kLe: return cmp <= 0;
    case Tok::kGe: return cmp >= 0;
    // The parser stores only the six comparison operators, so this default is not reached from
    // parsed input.
    default: return false;
  }
}

}  // namespace

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;

EngineStatus FilterExpression::Parse(const std::string& text, const std::vector<FieldDef>& fields,
                                     std::shared_ptr<const collation::Collation> collation,
                                     std::unique_ptr<FilterExpression>* out) {
  auto fail = [&](const std::string& why) {
    return EngineStatus::Error(code::kInvalidExpression,
                               "Invalid filter expression " + QuoteForMessage(text) + ": " + why + ".");
  };
  std::vector<Token> tokens;
  std::string error;
  if (!Tokenize(text, &tokens, &error)) return fail(error);
  FilterParser parser(tokens, fields, &error);
  auto root = parser.Or();
  if (!root) return fail(error);
  // After the tree the next token must be the end, so "A = 1 B" fails at B.
  const Token& rest = tokens[parser.pos()];
  if (rest.kind != Tok::kEnd)
    return fail("unexpected \"" + rest.text + "\" at position " + std::to_string(rest.pos + 1));
  std::unique_ptr<FilterExpression> f(new FilterExpression());
  f->text_ = text;
  f->root_ = std::move(root);
  // Without a collation, text compares with the binary one.
  f->collation_ = collation ? std::move(collation) : collation::Collation::Binary();
  *out = std::move(f);
  return EngineStatus::Ok();
}

bool FilterExpression::Matches(const RecordView& record) const {
  return Eval(*root_, record, *collation_);
}

}  // namespace inxbld::dbengine::expr
