// Hostile key and filter expressions: nesting and operator chains far beyond any real use are
// refused with an error instead of exhausting the stack; the limits themselves still parse.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/expr/filter_expression.h"
#include "dbengine/expr/key_expression.h"
#include "dbengine/expr/value_expr.h"

namespace inxbld::dbengine::expr {
namespace {

// Two fields give the parsers something to name: NAME for the text function UPPER, and QTY for
// signs, sums and comparisons.
const std::vector<FieldDef> kFields = {
    {"NAME", FieldType::kCharacter, 12, 0},
    {"QTY", FieldType::kInteger, 4, 0},
};

// Concatenates s n times; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
// Wraps inner in n copies of open and close, one nesting level per copy: Nested("(", "QTY", ")",
// 2) gives "((QTY))".
std::string Nested(const std::string& open, const std::string& inner, const std::string& close,
                   int n) {
  return Repeat(open, n) + inner + Repeat(close, n);
}
// Joins n + 1 copies of term with n operators: Chain("QTY", "+", 2) gives "QTY+QTY+QTY", which has
// two operators.
std::string Chain(const std::string& term, const std::string& op, int n) {
  std::string out = term;
  for (int i = 0; i < n; ++i) out += op + term;
  return out;
}

// Both helpers parse with no collation and throw the parsed object away, returning only the status
// the limits are checked against.
EngineStatus ParseKey(const std::string& text) {
  std::unique_ptr<KeyExpression> k;
  return KeyExpression::Parse(text, kFields, nullptr, &k);
}
EngineStatus ParseFilter(const std::string& text) {
  std::unique_ptr<FilterExpression> f;
  return FilterExpression::Parse(text, kFields, nullptr, &f);
}

// Cases at a limit must parse; cases one past it or at 100000 must fail with kInvalidExpression
// and a message naming the limit they hit.
TEST(ExpressionLimitsTest, DeepOrLongExpressionsAreRefusedAndTheLimitsAccepted) {
  constexpr int kNest = kMaxExpressionNesting - 1;  // the outer value takes one level
  // Chain with kOps gives exactly kOps operators, the most allowed.
  constexpr int kOps = kMaxExpressionOperators;
  // In the last case, each side of the first comparison holds kOps/2 pluses and a second
  // comparison adds one more, so for even kOps the filter carries kOps + 1 pluses although no
  // single sum is that long.
  const struct {
    const char* what;
    bool filter;
    std::string text;
    bool ok;
  } cases[] = {
      {"parentheses at the limit", false, Nested("(", "QTY", ")", kNest), true},
      {"parentheses past the limit", false, Nested("(", "QTY", ")", kNest + 1), false},
      {"parentheses by the hundred thousand", false, Nested("(", "QTY", ")", 100000), false},
      {"signs by the hundred thousand", false, Repeat("-", 100000) + "QTY", false},
      {"function calls by the hundred thousand", false,
       Nested("UPPER(", "NAME", ")", 100000), false},
      {"plus chain at the limit", false, Chain("QTY", "+", kOps), true},
      {"plus chain past the limit", false, Chain("QTY", "+", kOps + 1), false},
      {"plus chain by the hundred thousand", false, Chain("QTY", "+", 100000), false},
      {"filter parentheses", true, Nested("(", "QTY = 1", ")", 100000), false},
      {"filter NOT", true, Repeat("NOT ", 100000) + "QTY = 1", false},
      {"filter value parentheses", true, "QTY = " + Nested("(", "1", ")", 100000), false},
      {"filter OR chain at the limit", true, Chain("QTY = 1", " OR ", kOps), true},
      {"filter AND chain by the hundred thousand", true, Chain("QTY = 1", " AND ", 100000),
       false},
      {"filter sums spread over comparisons", true,
       Chain(Chain("QTY", "+", kOps / 2), " = ", 1) + " OR QTY + 1 = 2", false},
  };
  for (const auto& c : cases) {
    // Each case is parsed as a filter or as a key, as its flag says.
    const EngineStatus s = c.filter ? ParseFilter(c.text) : ParseKey(c.text);
    if (c.ok) {
      EXPECT_TRUE(s.ok()) << c.what << ": " << s.text().substr(0, 200);
    } else {
      EXPECT_EQ(s.code(), code::kInvalidExpression) << c.what;
      // A refusal must name one of the two limits, so an unrelated parse error does not pass for a
      // limit refusal.
      const bool named = s.text().find("nested too deeply") != std::string::npos ||
                         s.text().find("too many operators") != std::string::npos;
      // On failure only the tail of the message is printed, since the message may quote the whole,
      // very long expression.
      EXPECT_TRUE(named) << c.what << ": " << s.text().substr(s.text().size() - 80);
    }
  }
}

}  // namespace
}  // namespace inxbld::dbengine::expr
