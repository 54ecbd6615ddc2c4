#include "dbengine/sql/parser.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "dbengine/sql/lexer.h"
#include "dbengine/sql/sql_error.h"

namespace inxbld::dbengine::sql {
namespace {

bool SameWord(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return i == a.size() && b[i] == '\0';
}

class Parser {
 public:
  Parser(const std::string& text, std::vector<Token> tokens, std::vector<ParamInfo>* params)
      : text_(text), toks_(std::move(tokens)), params_(params) {}

  EngineStatus ParseStatement(Statement* out) {
    if (Peek().kind == Tok::kEnd) {
      return SqlError(native::kEmptyStatement, 0, "the statement is empty");
    }
    EngineStatus s;
    const Token& first = Peek();
    if (IsWord("DELETE")) {
      DeleteStmt d;
      s = ParseDelete(&d);
      *out = std::move(d);
    } else if (IsWord("CREATE")) {
      s = ParseCreate(out);
    } else if (IsWord("DROP")) {
      DropIndexStmt d;
      s = ParseDropIndex(&d);
      *out = std::move(d);
    } else if (IsWord("INSERT")) {
      InsertStmt d;
      s = ParseInsert(&d);
      *out = std::move(d);
    } else if (IsWord("SELECT")) {
      SelectStmt d;
      s = ParseSelect(&d);
      *out = std::move(d);
    } else {
      return SqlError(native::kUnsupportedStatement, first.pos,
                      Describe(first) + " does not begin a supported statement (DELETE, CREATE, "
                      "DROP, INSERT or SELECT)");
    }
    if (!s.ok()) return s;
    if (Peek().kind == Tok::kSemicolon) ++at_;
    if (Peek().kind != Tok::kEnd) {
      return SqlError(native::kTrailingText, Peek().pos,
                      "unexpected " + Describe(Peek()) + " after the end of the statement");
    }
    return EngineStatus::Ok();
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    size_t k = at_ + ahead;
    return k < toks_.size() ? toks_[k] : toks_.back();
  }
  bool IsWord(const char* w, size_t ahead = 0) const {
    return Peek(ahead).kind == Tok::kIdent && SameWord(Peek(ahead).text, w);
  }
  EngineStatus Unexpected(const std::string& wanted) const {
    const Token& t = Peek();
    uint32_t n = t.kind == Tok::kEnd ? native::kUnexpectedEnd : native::kUnexpectedToken;
    return SqlError(n, t.pos, "expected " + wanted + " but found " + Describe(t));
  }
  EngineStatus ExpectWord(const char* w) {
    if (!IsWord(w)) return Unexpected(std::string("\"") + w + "\"");
    ++at_;
    return EngineStatus::Ok();
  }
  EngineStatus Expect(Tok kind, const char* shown) {
    if (Peek().kind != kind) return Unexpected(std::string("\"") + shown + "\"");
    ++at_;
    return EngineStatus::Ok();
  }
  EngineStatus Name(std::string* name, size_t* pos, const char* what) {
    const Token& t = Peek();
    if (t.kind != Tok::kIdent && t.kind != Tok::kQuotedIdent) return Unexpected(what);
    *name = t.text;
    *pos = t.pos;
    ++at_;
    return EngineStatus::Ok();
  }
  // table or table.ext
  EngineStatus Table(TableRef* t) {
    EngineStatus s = Name(&t->name, &t->pos, "a table name");
    if (!s.ok()) return s;
    if (Peek().kind == Tok::kDot && Peek(1).kind == Tok::kIdent) {
      t->name += "." + Peek(1).text;
      at_ += 2;
    }
    return EngineStatus::Ok();
  }
  EngineStatus Column(ColumnRef* c) { return Name(&c->name, &c->pos, "a column name"); }

  EngineStatus ParseDelete(DeleteStmt* d) {
    ++at_;  // DELETE
    EngineStatus s = ExpectWord("FROM");
    if (s.ok()) s = Table(&d->table);
    if (s.ok() && IsWord("WHERE")) {
      ++at_;
      s = ParsePredicate(&d->where, 0);
    }
    return s;
  }

  EngineStatus ParseCreate(Statement* out) {
    ++at_;  // CREATE
    if (IsWord("TABLE")) {
      ++at_;
      CreateTableStmt c;
      EngineStatus s = ParseCreateTable(&c);
      *out = std::move(c);
      return s;
    }
    CreateIndexStmt c;
    if (IsWord("UNIQUE")) { c.unique = true; ++at_; }
    EngineStatus s = ExpectWord("INDEX");
    if (s.ok()) s = Name(&c.name, &c.name_pos, "an index name");
    if (s.ok()) s = ExpectWord("ON");
    if (s.ok()) s = Table(&c.table);
    if (s.ok()) s = ExpressionText(&c);
    if (s.ok() && (IsWord("DESC") || IsWord("DESCENDING"))) { c.descending = true; ++at_; }
    if (s.ok() && IsWord("CONTENT")) {
      const Token& content = Peek();
      ++at_;
      c.content = true;
      if (c.unique || c.descending) {
        s = SqlError(native::kUnexpectedToken, content.pos,
                     "a full-text index cannot be UNIQUE or DESC");
      }
      if (s.ok()) s = FullTextOptions(&c);
    }
    *out = std::move(c);
    return s;
  }

  // "(" expression ")": the raw text between the outer parentheses, nesting respected.
  EngineStatus ExpressionText(CreateIndexStmt* c) {
    EngineStatus s = Expect(Tok::kLParen, "(");
    if (!s.ok()) return s;
    const size_t first = at_;
    int depth = 0;
    while (Peek().kind != Tok::kEnd && !(depth == 0 && Peek().kind == Tok::kRParen)) {
      if (Peek().kind == Tok::kLParen) ++depth;
      if (Peek().kind == Tok::kRParen) --depth;
      ++at_;
    }
    if (Peek().kind == Tok::kEnd) return Unexpected("\")\" closing the index expression");
    if (at_ == first) {
      return SqlError(native::kUnexpectedToken, Peek().pos, "the index expression is empty");
    }
    const size_t begin = toks_[first].pos - 1;
    const size_t stop = toks_[at_ - 1].end - 1;
    c->expression = text_.substr(begin, stop - begin);
    c->expression_pos = toks_[first].pos;
    ++at_;  // ")"
    return EngineStatus::Ok();
  }

  // CONTENT [NAME[=value] ...] ['noise words']
  EngineStatus FullTextOptions(CreateIndexStmt* c) {
    while (Peek().kind == Tok::kIdent) {
      FullTextOptionText o{Peek().text, "", Peek().pos};
      ++at_;
      if (Peek().kind == Tok::kEq) {
        ++at_;
        const Token& v = Peek();
        if (v.kind != Tok::kNumber && v.kind != Tok::kIdent) {
          return Unexpected("a number or word as the value of option " + o.name);
        }
        o.value = v.text;
        ++at_;
      }
      std::string why;
      fulltext::OptionResult r = fulltext::ApplyOption(o.name, o.value, &c->fulltext_options, &why);
      if (r != fulltext::OptionResult::kOk) {
        return SqlError(r == fulltext::OptionResult::kUnknownName ? native::kBadFullTextOption
                                                                  : native::kBadFullTextValue,
                        o.pos, why);
      }
      c->options.push_back(std::move(o));
    }
    std::string why;
    if (!c->options.empty() && !fulltext::OptionsConsistent(c->fulltext_options, &why)) {
      return SqlError(native::kBadFullTextValue, c->options.front().pos, why);
    }
    if (Peek().kind == Tok::kString) {
      c->noise_words = Peek().text;
      c->noise_pos = Peek().pos;
      ++at_;
    }
    return EngineStatus::Ok();
  }

  EngineStatus ParseCreateTable(CreateTableStmt* c) {
    EngineStatus s = Table(&c->table);
    if (s.ok()) s = Expect(Tok::kLParen, "(");
    while (s.ok()) {
      ColumnDef col;
      col.pos = Peek().pos;
      s = Name(&col.field.name, &col.pos, "a column name");
      if (s.ok()) s = ColumnType(&col.field);
      if (!s.ok()) break;
      c->columns.push_back(std::move(col));
      if (Peek().kind == Tok::kComma) { ++at_; continue; }
      s = Expect(Tok::kRParen, ")");
      break;
    }
    return s;
  }

  EngineStatus Size(uint16_t* out, uint32_t max) {
    const Token& t = Peek();
    if (t.kind != Tok::kNumber || t.text.find('.') != std::string::npos) {
      return Unexpected("a whole number");
    }
    unsigned long v = t.text.size() > 6 ? max + 1 : std::strtoul(t.text.c_str(), nullptr, 10);
    if (v > max) {
      return SqlError(native::kBadColumnType, t.pos, "size " + t.text + " is out of range");
    }
    *out = static_cast<uint16_t>(v);
    ++at_;
    return EngineStatus::Ok();
  }

  EngineStatus ColumnType(FieldDef* f) {
    const Token& t = Peek();
    if (t.kind != Tok::kIdent) return Unexpected("a column type");
    ++at_;
    EngineStatus s;
    if (SameWord(t.text, "CHAR") || SameWord(t.text, "CHARACTER") || SameWord(t.text, "CICHAR")) {
      f->type = SameWord(t.text, "CICHAR") ? FieldType::kCiCharacter : FieldType::kCharacter;
      s = Expect(Tok::kLParen, "(");
      if (s.ok()) s = Size(&f->length, 65530);
      if (s.ok()) s = Expect(Tok::kRParen, ")");
    } else if (SameWord(t.text, "NUMERIC")) {
      f->type = FieldType::kNumeric;
      s = Expect(Tok::kLParen, "(");
      if (s.ok()) s = Size(&f->length, 32);
      if (s.ok() && Peek().kind == Tok::kComma) {
        ++at_;
        s = Size(&f->decimals, 30);
      }
      if (s.ok()) s = Expect(Tok::kRParen, ")");
    } else if (SameWord(t.text, "INTEGER")) {
      f->type = FieldType::kInteger;
      f->length = 4;
    } else if (SameWord(t.text, "DATE")) {
      f->type = FieldType::kDate;
      f->length = 4;
    } else if (SameWord(t.text, "LOGICAL")) {
      f->type = FieldType::kLogical;
      f->length = 1;
    } else {
      return SqlError(native::kBadColumnType, t.pos,
                      "unknown column type " + Describe(t) +
                          " (CHAR, CICHAR, NUMERIC, INTEGER, DATE or LOGICAL)");
    }
    return s;
  }

  EngineStatus ParseDropIndex(DropIndexStmt* d) {
    ++at_;  // DROP
    EngineStatus s = ExpectWord("INDEX");
    if (!s.ok()) return s;
    std::string first;
    size_t first_pos = 0;
    s = Name(&first, &first_pos, "an index name");
    if (!s.ok()) return s;
    if (IsWord("ON")) {
      ++at_;
      d->name = first;
      d->name_pos = first_pos;
      return Table(&d->table);
    }
    d->table = TableRef{first, first_pos};
    // table.name or table.ext.name
    s = Expect(Tok::kDot, ".");
    if (s.ok()) s = Name(&d->name, &d->name_pos, "an index name");
    if (s.ok() && Peek().kind == Tok::kDot) {
      ++at_;
      d->table.name += "." + d->name;
      s = Name(&d->name, &d->name_pos, "an index name");
    }
    return s;
  }

  EngineStatus ParseInsert(InsertStmt* d) {
    ++at_;  // INSERT
    EngineStatus s = ExpectWord("INTO");
    if (s.ok()) s = Table(&d->table);
    if (s.ok() && Peek().kind == Tok::kLParen) {
      ++at_;
      while (s.ok()) {
        ColumnRef c;
        s = Column(&c);
        if (!s.ok()) break;
        d->columns.push_back(std::move(c));
        if (Peek().kind == Tok::kComma) { ++at_; continue; }
        s = Expect(Tok::kRParen, ")");
        break;
      }
    }
    if (s.ok()) { d->values_pos = Peek().pos; s = ExpectWord("VALUES"); }
    if (s.ok()) s = Expect(Tok::kLParen, "(");
    while (s.ok()) {
      Operand v;
      s = ParseOperand(&v);
      if (!s.ok()) break;
      d->values.push_back(std::move(v));
      if (Peek().kind == Tok::kComma) { ++at_; continue; }
      s = Expect(Tok::kRParen, ")");
      break;
    }
    return s;
  }

  EngineStatus ParseSelect(SelectStmt* d) {
    ++at_;  // SELECT
    EngineStatus s;
    if (Peek().kind == Tok::kStar) {
      ++at_;
    } else {
      while (s.ok()) {
        ColumnRef c;
        s = Column(&c);
        if (!s.ok()) break;
        d->columns.push_back(std::move(c));
        if (Peek().kind != Tok::kComma) break;
        ++at_;
      }
    }
    if (s.ok()) s = ExpectWord("FROM");
    if (s.ok()) s = Table(&d->table);
    if (s.ok() && IsWord("WHERE")) {
      ++at_;
      s = ParsePredicate(&d->where, 0);
    }
    if (s.ok() && IsWord("ORDER")) {
      ++at_;
      s = ExpectWord("BY");
      while (s.ok()) {
        OrderItem item;
        s = Column(&item.column);
        if (!s.ok()) break;
        if (IsWord("DESC")) { item.descending = true; ++at_; }
        else if (IsWord("ASC")) { ++at_; }
        d->order_by.push_back(std::move(item));
        if (Peek().kind != Tok::kComma) break;
        ++at_;
      }
    }
    return s;
  }

  // predicate := and-term {OR and-term}
  EngineStatus ParsePredicate(std::unique_ptr<Predicate>* out, int depth) {
    if (depth > kMaxPredicateDepth) {
      return SqlError(native::kTooDeep, Peek().pos, "the condition is nested too deeply");
    }
    EngineStatus s = ParseAnd(out, depth);
    while (s.ok() && IsWord("OR")) {
      size_t pos = Peek().pos;
      ++at_;
      std::unique_ptr<Predicate> rhs;
      s = ParseAnd(&rhs, depth);
      if (s.ok()) s = CountNode(pos);
      if (s.ok()) *out = Combine(Predicate::Kind::kOr, std::move(*out), std::move(rhs), pos);
    }
    return s;
  }

  EngineStatus ParseAnd(std::unique_ptr<Predicate>* out, int depth) {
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
  EngineStatus CountNode(size_t pos) {
    if (++chained_ > kMaxChainedConditions) {
      return SqlError(native::kTooDeep, pos, "the condition has too many AND and OR terms");
    }
    return EngineStatus::Ok();
  }

  static std::unique_ptr<Predicate> Combine(Predicate::Kind kind, std::unique_ptr<Predicate> a,
                                            std::unique_ptr<Predicate> b, size_t pos) {
    auto p = std::make_unique<Predicate>();
    p->kind = kind;
    p->pos = pos;
    p->children.push_back(std::move(a));
    p->children.push_back(std::move(b));
    return p;
  }

  EngineStatus ParseNot(std::unique_ptr<Predicate>* out, int depth) {
    if (depth > kMaxPredicateDepth) {
      return SqlError(native::kTooDeep, Peek().pos, "the condition is nested too deeply");
    }
    if (IsWord("NOT")) {
      auto p = std::make_unique<Predicate>();
      p->kind = Predicate::Kind::kNot;
      p->pos = Peek().pos;
      ++at_;
      std::unique_ptr<Predicate> child;
      EngineStatus s = ParseNot(&child, depth + 1);
      if (!s.ok()) return s;
      p->children.push_back(std::move(child));
      *out = std::move(p);
      return s;
    }
    if (Peek().kind == Tok::kLParen) {
      ++at_;
      EngineStatus s = ParsePredicate(out, depth + 1);
      if (s.ok()) s = Expect(Tok::kRParen, ")");
      return s;
    }
    if (IsWord("CONTAINS") && Peek(1).kind == Tok::kLParen) return ParseContains(out);
    return ParseComparison(out);
  }

  EngineStatus ParseContains(std::unique_ptr<Predicate>* out) {
    auto p = std::make_unique<Predicate>();
    p->kind = Predicate::Kind::kContains;
    p->pos = Peek().pos;
    at_ += 2;  // CONTAINS (
    EngineStatus s = Name(&p->column, &p->column_pos, "a column name");
    if (s.ok()) s = Expect(Tok::kComma, ",");
    if (s.ok()) {
      if (Peek().kind != Tok::kString) return Unexpected("the search words as a string");
      p->words = Peek().text;
      ++at_;
      s = Expect(Tok::kRParen, ")");
    }
    if (s.ok()) *out = std::move(p);
    return s;
  }

  static bool IsCompare(Tok k) {
    return k == Tok::kEq || k == Tok::kNe || k == Tok::kLt || k == Tok::kLe || k == Tok::kGt ||
           k == Tok::kGe;
  }
  static CompareOp ToOp(Tok k, bool mirrored) {
    switch (k) {
      case Tok::kEq: return CompareOp::kEq;
      case Tok::kNe: return CompareOp::kNe;
      case Tok::kLt: return mirrored ? CompareOp::kGt : CompareOp::kLt;
      case Tok::kLe: return mirrored ? CompareOp::kGe : CompareOp::kLe;
      case Tok::kGt: return mirrored ? CompareOp::kLt : CompareOp::kGt;
      default: return mirrored ? CompareOp::kLe : CompareOp::kGe;
    }
  }
  bool StartsOperand() const {
    Tok k = Peek().kind;
    return k == Tok::kString || k == Tok::kNumber || k == Tok::kMinus || k == Tok::kParam ||
           IsWord("NULL") || IsWord("TRUE") || IsWord("FALSE");
  }

  // column op operand | column IS [NOT] NULL | operand op column
  EngineStatus ParseComparison(std::unique_ptr<Predicate>* out) {
    auto p = std::make_unique<Predicate>();
    p->pos = Peek().pos;
    EngineStatus s;
    if (StartsOperand()) {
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

  EngineStatus ParseOperand(Operand* o) {
    const Token& t = Peek();
    o->pos = t.pos;
    if (t.kind == Tok::kString) {
      o->literal = Value::Text(t.text);
    } else if (t.kind == Tok::kNumber || (t.kind == Tok::kMinus && Peek(1).kind == Tok::kNumber)) {
      bool negative = t.kind == Tok::kMinus;
      if (negative) ++at_;
      // from_chars: the number's meaning must not depend on the process's locale.
      const std::string& digits = Peek().text;
      double v = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), v);
      o->literal = Value::Number(negative ? -v : v);
    } else if (t.kind == Tok::kParam) {
      o->kind = Operand::Kind::kParam;
      o->param = t.text;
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

  void AddParam(const Token& t) {
    for (const ParamInfo& p : *params_) {
      if (p.name.size() == t.text.size() && SameWord(p.name, t.text.c_str())) return;
    }
    params_->push_back(ParamInfo{t.text, t.pos});
  }

  const std::string& text_;
  std::vector<Token> toks_;
  std::vector<ParamInfo>* params_;
  size_t at_ = 0;
  int chained_ = 0;
};

}  // namespace

EngineStatus Parse(const std::string& text, Statement* out, std::vector<ParamInfo>* params) {
  params->clear();
  std::vector<Token> tokens;
  EngineStatus s = Tokenize(text, &tokens);
  if (!s.ok()) return s;
  Parser parser(text, std::move(tokens), params);
  return parser.ParseStatement(out);
}

}  // namespace inxbld::dbengine::sql
