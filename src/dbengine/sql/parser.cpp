/*
 * Turns the token list of one statement into a syntax tree by recursive descent. ParseStatement
 * dispatches on the first keyword to one rule per statement kind. Each rule advances the shared
 * cursor at_ over toks_ and stops at the first failed step, because every later step is guarded by
 * s.ok(). WHERE clauses go to the predicate rules of the same Parser. Parse is the entry point: it
 * clears the parameter list, tokenizes the text and runs one Parser over the tokens.
 */
#include "dbengine/sql/parser.h"

#include <cstdlib>

#include "dbengine/common/text_case.h"
#include "dbengine/fulltext/fulltext_options.h"
#include "dbengine/fulltext/noise_words.h"
#include "dbengine/sql/parser_internal.h"

namespace inxbld::dbengine::sql {
namespace internal {

bool SameWord(const std::string& a, const char* b) { return EqualsNoCase(a, b); }

EngineStatus Parser::ParseStatement(Statement* out) {
  // A statement with no tokens gets its own error at position 0 rather than the
  // unsupported-statement message.
  if (Peek().kind == Tok::kEnd) {
    return SqlError(native::kEmptyStatement, 0, "the statement is empty");
  }
  EngineStatus s;
  // Kept as a reference: toks_ is never changed while parsing, so it stays valid after the
  // sub-rules move at_.
  const Token& first = Peek();
  if (IsWord("DELETE")) {
    DeleteStmt d;
    // Each rule fills a local of its own kind, which is then moved into *out even on failure; the
    // contract leaves *out unspecified on error.
    s = ParseDelete(&d);
    *out = std::move(d);
  } else if (IsWord("CREATE")) {
    // CREATE can yield either a table or an index statement, so this rule writes *out itself.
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
  // At most one semicolon is consumed; a second one falls to the trailing-text error below.
  if (Peek().kind == Tok::kSemicolon) ++at_;
  // Anything left over, such as a second statement, fails at that token's position.
  if (Peek().kind != Tok::kEnd) {
    return SqlError(native::kTrailingText, Peek().pos,
                    "unexpected " + Describe(Peek()) + " after the end of the statement");
  }
  return EngineStatus::Ok();
}

EngineStatus Parser::ParseDelete(DeleteStmt* d) {
  // Each statement rule is entered only after ParseStatement saw its keyword, so the first token
  // is skipped without a check.
  ++at_;  // DELETE
  EngineStatus s = ExpectWord("FROM");
  if (s.ok()) s = Table(&d->table);
  if (s.ok() && IsWord("WHERE")) {
    ++at_;
    // Depth starts at 0; only NOT and parentheses raise it.
    s = ParsePredicate(&d->where, 0);
  }
  return s;
}

EngineStatus Parser::ParseCreate(Statement* out) {
  ++at_;  // CREATE
  // Anything after CREATE other than TABLE is parsed as an index, so a wrong word there reports
  // that "INDEX" was expected.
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
  // DESC comes after the expression and before CONTENT, so DESC followed by CONTENT is rejected
  // below rather than ignored.
  if (s.ok() && (IsWord("DESC") || IsWord("DESCENDING"))) { c.descending = true; ++at_; }
  if (s.ok() && IsWord("CONTENT")) {
    const Token& content = Peek();
    ++at_;
    c.content = true;
    // UNIQUE and DESC were consumed before CONTENT showed the index is full-text, so they can only
    // be rejected here.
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
EngineStatus Parser::ExpressionText(CreateIndexStmt* c) {
  EngineStatus s = Expect(Tok::kLParen, "(");
  if (!s.ok()) return s;
  // first is the index of the first token inside the parentheses; the loop leaves at_ on the
  // matching ")".
  const size_t first = at_;
  int depth = 0;
  // depth counts the unmatched "(" seen inside, so the loop stops only at the ")" closing the
  // outer one; for (UPPER(a)+b) it runs past the inner pair and stops after b with depth back at
  // 0.
  while (Peek().kind != Tok::kEnd && !(depth == 0 && Peek().kind == Tok::kRParen)) {
    if (Peek().kind == Tok::kLParen) ++depth;
    if (Peek().kind == Tok::kRParen) --depth;
    ++at_;
  }
  // Unbalanced input runs on to the end token.
  if (Peek().kind == Tok::kEnd) return Unexpected("\")\" closing the index expression");
  if (at_ == first) {
    return SqlError(native::kUnexpectedToken, Peek().pos, "the index expression is empty");
  }
  // Token positions are 1-based offsets into text_, so both ends drop by one; the slice keeps the
  // spelling and spacing written between the first and last inner tokens.
  const size_t begin = toks_[first].pos - 1;
  const size_t stop = toks_[at_ - 1].end - 1;
  c->expression = text_.substr(begin, stop - begin);
  c->expression_pos = toks_[first].pos;
  // The closing ")" is consumed only now, after at_ - 1 served to find the last inner token.
  ++at_;  // ")"
  return EngineStatus::Ok();
}

// CONTENT [NAME[=value] ...] ['noise words']
EngineStatus Parser::FullTextOptions(CreateIndexStmt* c) {
  // Options are bare words, so the loop stops at the noise-word string or at any other token.
  while (Peek().kind == Tok::kIdent) {
    // The value stays empty when no "=" follows; ApplyOption decides whether a bare name is
    // acceptable.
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
    // Options are applied one by one into the same fulltext_options, in the order written, and the
    // first rejected one ends parsing with why as the message.
    fulltext::OptionResult r = fulltext::ApplyOption(o.name, o.value, &c->fulltext_options, &why);
    if (r != fulltext::OptionResult::kOk) {
      // An unknown name and a bad value map to different native codes; every other failing result
      // counts as a bad value.
      return SqlError(r == fulltext::OptionResult::kUnknownName ? native::kBadFullTextOption
                                                                : native::kBadFullTextValue,
                      o.pos, why);
    }
    c->options.push_back(std::move(o));
  }
  std::string why;
  // The combined options are judged only when at least one was written, and the error points at
  // the first option because no single one is at fault.
  if (!c->options.empty() && !fulltext::OptionsConsistent(c->fulltext_options, &why)) {
    return SqlError(native::kBadFullTextValue, c->options.front().pos, why);
  }
  if (Peek().kind == Tok::kString) {
    // The noise-word list is checked here so that an error carries the string's position.
    if (!fulltext::NoiseWordsFit(Peek().text, &why)) {
      return SqlError(native::kBadFullTextValue, Peek().pos, why);
    }
    c->noise_words = Peek().text;
    c->noise_pos = Peek().pos;
    ++at_;
  }
  return EngineStatus::Ok();
}

EngineStatus Parser::ParseCreateTable(CreateTableStmt* c) {
  EngineStatus s = Table(&c->table);
  if (s.ok()) s = Expect(Tok::kLParen, "(");
  while (s.ok()) {
    ColumnDef col;
    col.pos = Peek().pos;
    s = Name(&col.field.name, &col.pos, "a column name");
    if (s.ok()) s = ColumnType(&col.field);
    if (!s.ok()) break;
    c->columns.push_back(std::move(col));
    // A comma continues the list; anything else must be the closing ")", so an empty "()" fails in
    // Name.
    if (Peek().kind == Tok::kComma) { ++at_; continue; }
    s = Expect(Tok::kRParen, ")");
    break;
  }
  return s;
}

EngineStatus Parser::Size(uint16_t* out, uint32_t max) {
  const Token& t = Peek();
  // Only whole numbers are accepted; a number token containing "." is rejected.
  if (t.kind != Tok::kNumber || t.text.find('.') != std::string::npos) {
    return Unexpected("a whole number");
  }
  // Digit strings longer than six characters are treated as out of range without conversion, which
  // keeps strtoul away from overflowing values; CHAR(70000) converts to 70000, which exceeds 65530
  // and fails.
  unsigned long v = t.text.size() > 6 ? max + 1 : std::strtoul(t.text.c_str(), nullptr, 10);
  if (v > max) {
    return SqlError(native::kBadColumnType, t.pos, "size " + t.text + " is out of range");
  }
  *out = static_cast<uint16_t>(v);
  ++at_;
  return EngineStatus::Ok();
}

EngineStatus Parser::ColumnType(FieldDef* f) {
  const Token& t = Peek();
  if (t.kind != Tok::kIdent) return Unexpected("a column type");
  ++at_;
  EngineStatus s;
  // CICHAR shares CHAR's syntax and differs only in its FieldType, which later makes comparisons
  // ignore ASCII case.
  if (SameWord(t.text, "CHAR") || SameWord(t.text, "CHARACTER") || SameWord(t.text, "CICHAR")) {
    f->type = SameWord(t.text, "CICHAR") ? FieldType::kCiCharacter : FieldType::kCharacter;
    s = Expect(Tok::kLParen, "(");
    if (s.ok()) s = Size(&f->length, 65530);
    if (s.ok()) s = Expect(Tok::kRParen, ")");
  } else if (SameWord(t.text, "NUMERIC")) {
    f->type = FieldType::kNumeric;
    s = Expect(Tok::kLParen, "(");
    // NUMERIC(10,2) gives length 10 and decimals 2; when the decimals part is omitted, f->decimals
    // is left untouched.
    if (s.ok()) s = Size(&f->length, 32);
    if (s.ok() && Peek().kind == Tok::kComma) {
      ++at_;
      s = Size(&f->decimals, 30);
    }
    if (s.ok()) s = Expect(Tok::kRParen, ")");
  } else if (SameWord(t.text, "INTEGER")) {
    f->type = FieldType::kInteger;
    // Fixed-size types take no size in parentheses; their length is set here.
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

EngineStatus Parser::ParseDropIndex(DropIndexStmt* d) {
  ++at_;  // DROP
  EngineStatus s = ExpectWord("INDEX");
  if (!s.ok()) return s;
  std::string first;
  size_t first_pos = 0;
  s = Name(&first, &first_pos, "an index name");
  if (!s.ok()) return s;
  // Two forms are accepted: "name ON table" here, or the dotted form below.
  if (IsWord("ON")) {
    ++at_;
    d->name = first;
    d->name_pos = first_pos;
    return Table(&d->table);
  }
  // Without ON, the first name was the table. For orders.dbf.byname, the table is first orders and
  // the index dbf; the second dot moves dbf into the table name (orders.dbf) and byname becomes
  // the index name.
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

EngineStatus Parser::ParseInsert(InsertStmt* d) {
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
  // values_pos records where VALUES stands before ExpectWord consumes it.
  if (s.ok()) { d->values_pos = Peek().pos; s = ExpectWord("VALUES"); }
  if (s.ok()) s = Expect(Tok::kLParen, "(");
  // At least one value is required; each is a literal or a :parameter, and ParseOperand also adds
  // parameters to the statement's list.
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

EngineStatus Parser::ParseSelect(SelectStmt* d) {
  ++at_;  // SELECT
  EngineStatus s;
  // SELECT * leaves columns empty.
  if (Peek().kind == Tok::kStar) {
    ++at_;
  } else {
    while (s.ok()) {
      ColumnRef c;
      s = Column(&c);
      if (!s.ok()) break;
      d->columns.push_back(std::move(c));
      // Unlike INSERT's column list, no closing token is expected; the list ends at the first
      // token that is not a comma.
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
      // ASC is consumed and leaves descending as OrderItem set it.
      if (IsWord("DESC")) { item.descending = true; ++at_; }
      else if (IsWord("ASC")) { ++at_; }
      d->order_by.push_back(std::move(item));
      if (Peek().kind != Tok::kComma) break;
      ++at_;
    }
  }
  return s;
}

}  // namespace internal

EngineStatus Parse(const std::string& text, Statement* out, std::vector<ParamInfo>* params) {
  // Cleared first so that a reused vector holds only this statement's parameters, even when
  // tokenizing fails.
  params->clear();
  std::vector<Token> tokens;
  EngineStatus s = Tokenize(text, &tokens);
  if (!s.ok()) return s;
  // The parser keeps a reference to text, which is safe because parser is local and text outlives
  // it.
  internal::Parser parser(text, std::move(tokens), params);
  return parser.ParseStatement(out);
}

}  // namespace inxbld::dbengine::sql
