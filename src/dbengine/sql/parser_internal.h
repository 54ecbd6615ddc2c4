// Internal to the sql library: the recursive-descent parser behind Parse (parser.h). Its
// statement rules live in parser.cpp, its predicate and value rules in predicate_parser.cpp.
// One Parser reads one token list once; not thread-safe, not reusable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/sql/ast.h"
#include "dbengine/sql/lexer.h"
#include "dbengine/sql/parser.h"
#include "dbengine/sql/sql_error.h"

namespace inxbld::dbengine::sql::internal {

// a equals the keyword b, ASCII letter case ignored.
bool SameWord(const std::string& a, const char* b);

class Parser {
 public:
  Parser(const std::string& text, std::vector<Token> tokens, std::vector<ParamInfo>* params)
      : text_(text), toks_(std::move(tokens)), params_(params) {}

  // statement [";"] end
  EngineStatus ParseStatement(Statement* out);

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

  // Statements (parser.cpp).
  EngineStatus ParseDelete(DeleteStmt* d);
  EngineStatus ParseCreate(Statement* out);
  // "(" expression ")": the raw text between the outer parentheses, nesting respected.
  EngineStatus ExpressionText(CreateIndexStmt* c);
  // CONTENT [NAME[=value] ...] ['noise words']
  EngineStatus FullTextOptions(CreateIndexStmt* c);
  EngineStatus ParseCreateTable(CreateTableStmt* c);
  EngineStatus Size(uint16_t* out, uint32_t max);
  EngineStatus ColumnType(FieldDef* f);
  EngineStatus ParseDropIndex(DropIndexStmt* d);
  EngineStatus ParseInsert(InsertStmt* d);
  EngineStatus ParseSelect(SelectStmt* d);

  // Predicates and values (predicate_parser.cpp).
  // predicate := and-term {OR and-term}
  EngineStatus ParsePredicate(std::unique_ptr<Predicate>* out, int depth);
  EngineStatus ParseAnd(std::unique_ptr<Predicate>* out, int depth);
  // AND and OR chains grow the tree one level per term; their number is bounded so that
  // walking and freeing the tree stays within the stack.
  EngineStatus CountNode(size_t pos);
  static std::unique_ptr<Predicate> Combine(Predicate::Kind kind, std::unique_ptr<Predicate> a,
                                            std::unique_ptr<Predicate> b, size_t pos);
  EngineStatus ParseNot(std::unique_ptr<Predicate>* out, int depth);
  EngineStatus ParseContains(std::unique_ptr<Predicate>* out);
  static bool IsCompare(Tok k);
  static CompareOp ToOp(Tok k, bool mirrored);
  bool StartsOperand() const;
  // column op operand | column IS [NOT] NULL | operand op column
  EngineStatus ParseComparison(std::unique_ptr<Predicate>* out);
  EngineStatus ParseOperand(Operand* o);
  void AddParam(const Token& t);

  const std::string& text_;
  std::vector<Token> toks_;
  std::vector<ParamInfo>* params_;
  size_t at_ = 0;
  int chained_ = 0;  // AND/OR terms so far
};

}  // namespace inxbld::dbengine::sql::internal
