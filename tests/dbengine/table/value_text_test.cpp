/*
 * Checks the text conversions of table values. Julian day numbers are tested against known
 * calendar dates and on a round trip, ParseValue then FormatValue is tested for each field type,
 * and refusals must come back as kFieldValue naming the column and leaving the output Value
 * untouched.
 */
#include "dbengine/table/value_text.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine {
namespace {

TEST(ValueTextTest, JulianAnchorsAndRoundTrip) {
  EXPECT_EQ(CivilToJulian(1970, 1, 1), 2440588);
  EXPECT_EQ(CivilToJulian(2000, 3, 1) - CivilToJulian(2000, 2, 28), 2);  // leap year
  int y, m, d;
  JulianToCivil(CivilToJulian(1899, 12, 30), &y, &m, &d);
  // Packing year, month and day into one number lets a single comparison check the whole round
  // trip.
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
}

TEST(ValueTextTest, ParsesAndFormatsEachType) {
  struct Case { FieldDef field; const char* in; const char* shown; };
  // Character values lose trailing blanks, numeric values are padded to the field's decimals,
  // dates accept both the compact and the dashed form, an empty date stays empty, and logical
  // values show as T or F.
  const Case cases[] = {
      {{"C", FieldType::kCharacter, 5, 0}, "ab  ", "ab"},
      {{"I", FieldType::kInteger, 4, 0}, "-42", "-42"},
      {{"N", FieldType::kNumeric, 8, 2}, "3.5", "3.50"},
      {{"D", FieldType::kDate, 8, 0}, "20240229", "2024-02-29"},
      {{"D", FieldType::kDate, 8, 0}, "2024-02-29", "2024-02-29"},
      {{"D", FieldType::kDate, 8, 0}, "", ""},
      {{"L", FieldType::kLogical, 1, 0}, "true", "T"},
      {{"L", FieldType::kLogical, 1, 0}, "n", "F"},
  };
  for (const Case& c : cases) {
    Value v;
    ASSERT_TRUE(ParseValue(c.field, c.in, &v).ok()) << c.in;
    EXPECT_EQ(FormatValue(c.field, v), c.shown) << c.in;
  }
}

TEST(ValueTextTest, RefusesValuesThatDoNotFit) {
  struct Case { FieldDef field; const char* in; };
  // Every case uses the column name NAME, so each error text can be checked for it.
  const Case cases[] = {
      {{"NAME", FieldType::kCharacter, 3, 0}, "abcd"},
      {{"NAME", FieldType::kInteger, 4, 0}, "12x"},
      {{"NAME", FieldType::kInteger, 4, 0}, "3000000000"},
      {{"NAME", FieldType::kNumeric, 5, 1}, "1234.5"},   // wider than 5
      {{"NAME", FieldType::kNumeric, 8, 1}, "1.25"},     // too many decimals
      {{"NAME", FieldType::kDate, 8, 0}, "20230229"},    // no such day
      {{"NAME", FieldType::kDate, 8, 0}, "2023-1-01"},
      {{"NAME", FieldType::kLogical, 1, 0}, "maybe"},
  };
  for (const Case& c : cases) {
    // A marker text, so a failed parse that wrote to the output would be seen.
    Value v = Value::Text("unchanged");
    EngineStatus s = ParseValue(c.field, c.in, &v);
    EXPECT_EQ(s.code(), code::kFieldValue) << c.in;
    EXPECT_NE(s.text().find("column \"NAME\""), std::string::npos) << s.text();
    EXPECT_EQ(v.text, "unchanged");
  }
}

}  // namespace
}  // namespace inxbld::dbengine
