/*
 * Checks that index keys built from expressions compare byte by byte in the same order as the
 * values they come from, and that each key function fills a fixed-length key with the expected
 * text. MustParse parses against a six-field schema. KeyOf evaluates a key into a zero-filled
 * buffer of KeyLength bytes. Describe turns a key back into readable text, dropping trailing
 * blanks and joining segments with semicolons. Further tests cover null against empty text, dates
 * pushed out of the calendar, an UPPER that folds only ASCII, refused expressions and the
 * day-number conversions.
 */
#include "dbengine/expr/key_expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "dbengine/expr/test_records.h"
#include "dbengine/expr/value_expr.h"

namespace inxbld::dbengine::expr {
namespace {

using testing::N;
using testing::Null;
using testing::Row;
using testing::T;

const std::vector<FieldDef> kFields = {
    {"NAME", FieldType::kCharacter, 10, 0}, {"City", FieldType::kCiCharacter, 8, 0},
    {"AMOUNT", FieldType::kNumeric, 10, 2}, {"QTY", FieldType::kInteger, 4, 0},
    {"BORN", FieldType::kDate, 8, 0},       {"ACTIVE", FieldType::kLogical, 1, 0},
};

// Builds a date value from its day number, the form Value::Date takes.
Value D(int y, int m, int d) { return Value::Date(DateToJulian(y, m, d)); }

// Fills the six fields in schema order; the defaults let a case give only the leading fields it
// sorts on.
std::vector<Value> Rec(Value name, Value city = T("x"), Value amount = N(0), Value qty = N(0),
                       Value born = Null(), Value active = Null()) {
  return {name, city, amount, qty, born, active};
}

// A parse failure is reported with the expression and the message, but the null pointer is still
// returned, so callers assert on it.
std::unique_ptr<KeyExpression> MustParse(const std::string& text) {
  std::unique_ptr<KeyExpression> k;
  EngineStatus s = KeyExpression::Parse(text, kFields, nullptr, &k);
  EXPECT_TRUE(s.ok()) << text << ": " << s.text();
  return k;
}

std::string KeyOf(const KeyExpression& k, const std::vector<Value>& values) {
  Row row(&kFields, values);
  // The key is sized by KeyLength and zero-filled before Evaluate writes into it.
  std::string key(k.KeyLength(), '\0');
  k.Evaluate(row, key.data());
  return key;
}

TEST(KeyExpressionTest, KeysSortLikeTheirValues) {
  // Each case: an expression and records whose keys must come out strictly ascending.
  const struct {
    const char* expr;
    std::vector<std::vector<Value>> ascending;
  } cases[] = {
      {"NAME", {Rec(T("")), Rec(T("A")), Rec(T("AB")), Rec(T("B")), Rec(T("b"))}},
      {"AMOUNT",
       {Rec(T(""), T(""), Null()), Rec(T(""), T(""), N(-1e9)), Rec(T(""), T(""), N(-2.5)),
        Rec(T(""), T(""), N(-0.01)), Rec(T(""), T(""), N(0)), Rec(T(""), T(""), N(0.01)),
        Rec(T(""), T(""), N(3)), Rec(T(""), T(""), N(12.5)), Rec(T(""), T(""), N(1e12))}},
      {"QTY", {Rec(T(""), T(""), N(0), N(-20)), Rec(T(""), T(""), N(0), N(-3)),
               Rec(T(""), T(""), N(0), N(7)), Rec(T(""), T(""), N(0), N(100))}},
      {"BORN", {Rec(T(""), T(""), N(0), N(0), Null()),
                Rec(T(""), T(""), N(0), N(0), D(1899, 12, 30)),
                Rec(T(""), T(""), N(0), N(0), D(1970, 1, 1)),
                Rec(T(""), T(""), N(0), N(0), D(1970, 1, 2)),
                Rec(T(""), T(""), N(0), N(0), D(2024, 2, 29))}},
      {"ACTIVE", {Rec(T("")), Rec(T(""), T(""), N(0), N(0), Null(), Value::Logical(false)),
                  Rec(T(""), T(""), N(0), N(0), Null(), Value::Logical(true))}},
      {"DTOS(BORN)", {Rec(T(""), T(""), N(0), N(0), D(1999, 12, 31)),
                      Rec(T(""), T(""), N(0), N(0), D(2000, 1, 1))}},
      {"STR(AMOUNT,10,2)", {Rec(T(""), T(""), N(5)), Rec(T(""), T(""), N(40.25))}},
      {"NAME;CITY", {Rec(T("A"), T("Z")), Rec(T("AB"), T("A")), Rec(T("B"), T("")),
                     Rec(T("B"), T("C"))}},
  };
  // Each list puts null before every value: a null AMOUNT before -1e9, a null BORN before
  // 1899-12-30 and a null ACTIVE before false.
  for (const auto& c : cases) {
    auto k = MustParse(c.expr);
    ASSERT_TRUE(k);
    // std::string compares bytes as unsigned values, and strict less-than between neighbours also
    // proves no two listed records share a key. In NAME;CITY, "A" with CITY "Z" still sorts before
    // "AB" with "A", because NAME is padded to ten bytes and the first segment decides.
    for (size_t i = 1; i < c.ascending.size(); ++i) {
      EXPECT_LT(KeyOf(*k, c.ascending[i - 1]), KeyOf(*k, c.ascending[i]))
          << c.expr << ": record " << i - 1 << " vs " << i;
    }
  }
}

TEST(KeyExpressionTest, NullAndEmptyTextGiveTheSameKey) {
  auto k = MustParse("NAME");
  // Null text and empty text produce identical keys, so an index cannot tell them apart.
  EXPECT_EQ(KeyOf(*k, Rec(Null())), KeyOf(*k, Rec(T(""))));
  auto u = MustParse("UPPER(NAME)+CITY");
  EXPECT_EQ(KeyOf(*u, Rec(Null(), Null())), KeyOf(*u, Rec(T(""), T(""))));
  // A key built from nulls describes as empty text.
  EXPECT_EQ(u->Describe(KeyOf(*u, Rec(Null(), Null())).data()), "");
}

TEST(KeyExpressionTest, FunctionsAndConcatenation) {
  // The name has two leading blanks in a ten-byte field, so the field reads "  Smith   " and the
  // trimming functions have blanks to remove.
  const std::vector<Value> rec = Rec(T("  Smith"), T("Paris"), N(1234.567), N(42),
                                     D(2023, 7, 4), Value::Logical(true));
  const struct {
    const char* expr;
    size_t length;
    const char* described;
  } cases[] = {
      {"name", 10, "  Smith"},
      {"UPPER(NAME)", 10, "  SMITH"},
      {"lower(name)", 10, "  smith"},
      {"LEFT(NAME,4)", 4, "  Sm"},
      {"RIGHT(NAME,4)", 4, "h"},  // the field's trailing blanks count
      {"SUBSTR(NAME,3,3)", 3, "Smi"},
      {"SUBSTR(NAME,8)", 3, ""},
      {"LTRIM(NAME)+CITY", 18, "Smith   Paris"},
      {"TRIM(LTRIM(NAME))+CITY", 18, "SmithParis"},
      {"TRIM(CITY)+NAME", 18, "Paris  Smith"},
      {"CITY+NAME", 18, "Paris     Smith"},
      {"RTRIM(CITY)-NAME", 18, "Paris  Smith"},
      {"TRIM(CITY)+(LTRIM(NAME)+CITY)+LEFT(CITY+NAME,7)", 33, "ParisSmith   Paris   Paris"},
      {"STR(AMOUNT,9,2)", 9, "  1234.57"},
      {"STR(QTY)", 10, "        42"},
      {"STR(AMOUNT,3)", 3, "***"},
      {"DTOS(BORN)", 8, "20230704"},
      {"DTOS(BORN+1)", 8, "20230705"},
      {"NAME;QTY;BORN;ACTIVE", 10 + 9 + 4 + 1, "  Smith;42;20230704;T"},
      {"STR(QTY+AMOUNT*1,10,1)", 0, nullptr},  // "*" is not an operator: rejected
  };
  // Lengths come from field widths, not values: LTRIM(NAME)+CITY is 10 + 8 = 18 bytes, and LTRIM
  // moves the two leading blanks to the end, giving "Smith   " then "Paris   ", described as
  // "Smith   Paris".
  for (const auto& c : cases) {
    std::unique_ptr<KeyExpression> k;
    const EngineStatus s = KeyExpression::Parse(c.expr, kFields, nullptr, &k);
    // A null described marks the one case that must be refused and leave no key object.
    if (!c.described) {
      EXPECT_EQ(s.code(), code::kInvalidExpression) << c.expr;
      EXPECT_FALSE(k) << c.expr;
    } else {
      ASSERT_TRUE(s.ok()) << c.expr << ": " << s.text();
      EXPECT_EQ(k->KeyLength(), c.length) << c.expr;
      // CITY+NAME keeps CITY's three trailing blanks and adds NAME's two leading ones, giving
      // "Paris     Smith", while TRIM(CITY)+NAME and RTRIM(CITY)-NAME both give "Paris  Smith";
      // STR(AMOUNT,3) cannot fit the number and fills its width with asterisks.
      EXPECT_EQ(k->Describe(KeyOf(*k, rec).data()), c.described) << c.expr;
    }
  }
  // NAME;CITY has two semicolon-separated segments.
  EXPECT_EQ(MustParse("NAME;CITY")->SegmentCount(), 2u);
}

// A table may hold any 32-bit day number and the days may be any number: a date moved out of
// 0001-01-01..9999-12-31 becomes the empty date (described as "") instead of wrapping around
// or overflowing (the sanitizer build catches the overflow itself).
TEST(KeyExpressionTest, DateArithmeticLeavingTheCalendarGivesTheEmptyDate) {
  // The largest 32-bit day number less 10, so adding 30 goes past the int32 range unless it is
  // checked.
  const Value far_future = Value::Date(2147483647 - 10);
  const struct {
    const char* expr;
    Value born;
    const char* described;
  } cases[] = {
      {"DTOS(BORN+30)", far_future, ""},
      {"DTOS(BORN+3000000000)", D(2023, 7, 4), ""},
      {"DTOS(BORN-3000000000)", D(2023, 7, 4), ""},
      {"DTOS(BORN-2460130)", D(2023, 7, 4), ""},
      {"DTOS(BORN+2913354)", D(2023, 7, 4), "99991231"},
      {"DTOS(BORN+2913355)", D(2023, 7, 4), ""},
      {"DTOS(BORN-30)", D(2023, 7, 4), "20230604"},
  };
  // 3000000000 does not fit in 32 bits, and +2913354 lands exactly on 9999-12-31 while one more
  // day leaves the calendar; each result out of range describes as the empty date.
  for (const auto& c : cases) {
    auto k = MustParse(c.expr);
    ASSERT_TRUE(k) << c.expr;
    const auto rec = Rec(T(""), T(""), N(0), N(0), c.born);
    EXPECT_EQ(k->Describe(KeyOf(*k, rec).data()), c.described) << c.expr;
  }
}

TEST(KeyExpressionTest, UpperFoldsOnlyAsciiLetters) {
  auto k = MustParse("UPPER(NAME)");
  // Bytes outside ASCII pass through unchanged, while the ASCII t becomes T.
  EXPECT_EQ(k->Describe(KeyOf(*k, Rec(T("\xE9t\xE9"))).data()), "\xE9T\xE9");
}

TEST(KeyExpressionTest, InvalidExpressionsAreNamed) {
  // The refusals include functions given the wrong field type or argument count, a negative or
  // zero position, a text-number mix, a trailing semicolon, an unknown function, '*' and '#' used
  // as operators, and an empty text literal.
  const char* cases[] = {"",
                         "NOPE",
                         "UPPER(",
                         "UPPER(AMOUNT)",
                         "NAME+AMOUNT",
                         "LEFT(NAME)",
                         "LEFT(NAME,-1)",
                         "NAME;",
                         "NAME NAME",
                         "SUBSTR(NAME,0)",
                         "'abc",
                         "FOO(NAME)",
                         "NAME # CITY",
                         "STR(QTY+AMOUNT*1,10,1)",
                         "STR(AMOUNT,4,3)",
                         "DTOS(NAME)",
                         "''"};
  for (const char* text : cases) {
    std::unique_ptr<KeyExpression> k;
    EngineStatus s = KeyExpression::Parse(text, kFields, nullptr, &k);
    EXPECT_EQ(s.code(), code::kInvalidExpression) << text;
    // As with filters, the message quotes the expression in double quotes.
    EXPECT_NE(s.text().find(std::string("\"") + text + "\""), std::string::npos) << s.text();
    EXPECT_FALSE(k) << text;
  }
}

// Day numbers follow the Julian Day Number: 2440588 is 1970-01-01 and 2451604 is 2000-02-29.
TEST(DateTest, JulianRoundTrip) {
  int y, m, d;
  JulianToDate(2440588, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19700101);
  EXPECT_EQ(DateToJulian(2000, 2, 29), 2451604);
  int32_t j = 0;
  EXPECT_TRUE(ParseDateText("2024-02-29", &j));
  EXPECT_EQ(DateToKeyText(j), "20240229");
  // Both texts are refused: 20230229 names a day that 2023 does not have, and 2023-1-01 has a
  // one-digit month.
  EXPECT_FALSE(ParseDateText("20230229", &j));
  EXPECT_FALSE(ParseDateText("2023-1-01", &j));
}

}  // namespace
}  // namespace inxbld::dbengine::expr
