// Value expressions shared by key and filter expressions: fields, literals, "+" and "-", and
// the functions UPPER, LOWER, LEFT, RIGHT, SUBSTR, TRIM, LTRIM, RTRIM, STR, DTOS. Parsed into
// a tree of Nodes whose result type and (for text) maximum width are known before any record
// is seen. Internal to the expr library.
//
// Text values follow the fixed-width rule of the table: a character field's value is its text
// padded with blanks to the field length; TRIM and friends shorten it.
// Thread safety: Nodes are immutable after parsing; Eval may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/expr/lexer.h"
#include "dbengine/common/value.h"

namespace inxbld::dbengine::expr {

enum class VType { kText, kNumber, kDate, kLogical };

// One evaluated value. null is kept beside the value (a null text is also blank-padded).
struct Scratch {
  bool null = false;
  std::string text;
  double number = 0;
  int32_t julian = 0;
  bool logical = false;
  Value field;  // a field's value as the record gives it, kept for its text buffer
};

enum class Fold { kNone, kUpper, kLower };

class Node {
 public:
  Node(VType type, size_t width) : type_(type), width_(width) {}
  virtual ~Node() = default;
  VType type() const { return type_; }
  size_t width() const { return width_; }  // text: maximum length of the result
  virtual void Eval(const RecordView& record, Scratch* out) const = 0;
  // For a bare character field (possibly under UPPER/LOWER): its position, else -1.
  virtual int DirectField(Fold* fold) const { (void)fold; return -1; }
  // For a literal: true and its value.
  virtual bool Literal(Scratch* out) const { (void)out; return false; }

 private:
  VType type_;
  size_t width_;
};

// Limits that keep parsing, evaluating and freeing an expression tree within a small thread
// stack, whatever the input: nesting of parentheses, signs and function calls, and the number
// of binary operators ("+", "-", AND, OR) in one expression, each of which adds a tree level.
inline constexpr int kMaxExpressionNesting = 64;
inline constexpr int kMaxExpressionOperators = 1000;

// Counts nesting and operators while one expression is parsed; shared by the value parser and
// the filter parser so one expression has one budget.
struct DepthBudget {
  int nesting = 0;
  int operators = 0;
};

// Parses a value expression from tokens[*pos], advancing *pos past it. Stops before a token
// that cannot continue the expression (";", ",", ")", a comparison, a keyword). On failure
// returns nullptr with *error set. budget, when given, carries the limits across the calls
// that parse one expression.
std::unique_ptr<Node> ParseValue(const std::vector<Token>& tokens, size_t* pos,
                                 const std::vector<FieldDef>& fields, std::string* error,
                                 DepthBudget* budget = nullptr);

// A constant node (used to turn a text literal compared with a date into a date).
std::unique_ptr<Node> MakeLiteral(VType type, Scratch value);

// ASCII case folding of UPPER and LOWER.
char FoldChar(char c, Fold fold);

// Calendar conversions for Julian day numbers; y/m/d of 0 for julian 0.
void JulianToDate(int32_t julian, int* y, int* m, int* d);
int32_t DateToJulian(int y, int m, int d);
// "YYYYMMDD" or "YYYY-MM-DD" to a Julian day; false when not a valid date.
bool ParseDateText(const std::string& text, int32_t* julian);
// "YYYYMMDD", or 8 blanks for the empty date.
std::string DateToKeyText(int32_t julian);

}  // namespace inxbld::dbengine::expr
