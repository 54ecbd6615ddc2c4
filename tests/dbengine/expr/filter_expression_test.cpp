/*
 * Parses filter texts over a five-field schema and checks which records they match. Match parses
 * with FilterExpression::Parse, wraps the values in a test Row and calls Matches; a failed parse
 * is reported and counts as no match. The table test runs each filter against a full record, an
 * all-null record and a record of empty values. Another test shows that text comparisons follow a
 * loaded byte-weight table, and the last checks that bad filters fail with the filter quoted and
 * no object made.
 */
#include "dbengine/expr/filter_expression.h"

#include <gtest/gtest.h>

#include "dbengine/expr/test_records.h"
#include "dbengine/expr/value_expr.h"

namespace inxbld::dbengine::expr {
namespace {

using testing::N;
using testing::Null;
using testing::Row;
using testing::T;

// Field names match regardless of case, as "type='U'" below shows.
const std::vector<FieldDef> kFields = {
    {"Type", FieldType::kCharacter, 1, 0}, {"NAME", FieldType::kCiCharacter, 12, 0},
    {"QTY", FieldType::kInteger, 4, 0},    {"BORN", FieldType::kDate, 8, 0},
    {"ACTIVE", FieldType::kLogical, 1, 0},
};

bool Match(const std::string& filter, std::vector<Value> values) {
  std::unique_ptr<FilterExpression> f;
  EngineStatus s = FilterExpression::Parse(filter, kFields, nullptr, &f);
  EXPECT_TRUE(s.ok()) << filter << ": " << s.text();
  // f stays null when the parse fails; returning false lets the remaining cases still run.
  if (!f) return false;
  Row row(&kFields, std::move(values));
  return f->Matches(row);
}

TEST(FilterExpressionTest, ComparisonsAndLogic) {
  // The full record: type U, QTY 5, born 2020-05-01 and active.
  const auto u = std::vector<Value>{T("U"), T("Items"), N(5),
                                    Value::Date(DateToJulian(2020, 5, 1)), Value::Logical(true)};
  // In these cases every comparison on an all-null record is false, so only IS NULL and negations
  // such as NOT QTY = 5 match it.
  const auto nulls = std::vector<Value>{Null(), Null(), Null(), Null(), Null()};
  // Empty values are not null: NAME IS NOT NULL and NAME = '' match here, while QTY 0, day 0 and
  // false fail the filters that match u.
  const auto empty = std::vector<Value>{T(""), T(""), N(0), Value::Date(0), Value::Logical(false)};
  const struct {
    const char* filter;
    bool on_u, on_nulls, on_empty;
  } cases[] = {
      {"Type = 'U' ", true, false, false},
      {"type='U'", true, false, false},
      {"Type <> 'U'", false, false, true},
      {"Type = 'S'", false, false, false},
      {"NAME = 'Items   '", true, false, false},  // trailing blanks do not matter
      {"NAME = 'Item'", false, false, false},     // no prefix match
      {"NAME > 'Apple'", true, false, false},
      {"NAME < 'apple'", true, false, true},  // byte order: "I" < "a"
      {"NAME IS NULL", false, true, false},
      {"NAME IS NOT NULL", true, false, true},
      {"NAME = ''", false, false, true},
      {"NAME IS NULL OR NAME = ''", false, true, true},
      {"QTY >= 5 AND QTY <= 5", true, false, false},
      {"QTY > 4 AND NOT (Type = 'X' OR QTY = 6)", true, false, false},
      {"NOT QTY = 5", false, true, true},
      {"BORN = '2020-05-01'", true, false, false},
      {"BORN > '20200430'", true, false, false},
      {"ACTIVE", true, false, false},
      {"ACTIVE = .F.", false, false, true},
      {"UPPER(NAME) = 'ITEMS'", true, false, false},
      {"QTY + 1 = 6", true, false, false},
  };
  // Every filter is checked against all three records, so each row of the table states three
  // outcomes.
  for (const auto& c : cases) {
    EXPECT_EQ(Match(c.filter, u), c.on_u) << c.filter << " on U";
    EXPECT_EQ(Match(c.filter, nulls), c.on_nulls) << c.filter << " on nulls";
    EXPECT_EQ(Match(c.filter, empty), c.on_empty) << c.filter << " on empty";
  }
}

TEST(FilterExpressionTest, TextComparesByTheCollation) {
  // Byte i gets the weight 255 - i, which turns byte order around.
  std::array<uint8_t, 256> reverse{};
  for (int i = 0; i < 256; ++i) reverse[i] = uint8_t(255 - i);
  std::shared_ptr<const collation::Collation> c;
  ASSERT_TRUE(collation::Collation::Load("r", collation::Collation::Encode("R", reverse), &c).ok());
  std::unique_ptr<FilterExpression> f;
  // Under the reversed weights A ranks above B and C ranks below it, the opposite of byte order,
  // so only the first row matches NAME > 'B'.
  ASSERT_TRUE(FilterExpression::Parse("NAME > 'B'", kFields, c, &f).ok());
  EXPECT_TRUE(f->Matches(Row(&kFields, {T("U"), T("A"), N(0), Null(), Null()})));
  EXPECT_FALSE(f->Matches(Row(&kFields, {T("U"), T("C"), N(0), Null(), Null()})));
}

TEST(FilterExpressionTest, InvalidFiltersAreNamed) {
  // The bad filters are empty text, a dangling operator or AND, an unknown field, a number against
  // a text field, a bad date, an unclosed parenthesis, a missing operator, IS with a value, a bare
  // text field and trailing text.
  const char* cases[] = {"", "Type =", "Type = 'U' AND", "Nope = 1", "Type = 5",
                         "BORN = 'yesterday'", "(Type = 'U'", "Type 'U'", "QTY IS 5",
                         "NAME", "Type = 'U' QTY"};
  for (const char* text : cases) {
    std::unique_ptr<FilterExpression> f;
    EngineStatus s = FilterExpression::Parse(text, kFields, nullptr, &f);
    EXPECT_EQ(s.code(), code::kInvalidExpression) << text;
    // The error text must quote the whole filter in double quotes, even when the filter is empty.
    EXPECT_NE(s.text().find(std::string("\"") + text + "\""), std::string::npos) << s.text();
    EXPECT_FALSE(f) << text;
  }
}

}  // namespace
}  // namespace inxbld::dbengine::expr
