#include "dbengine/table/field_spec.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine {
namespace {

TEST(FieldSpecTest, ParsesEveryType) {
  std::vector<FieldDef> f;
  ASSERT_TRUE(ParseFieldSpec("RECID:C:10, Name:V:40,Qty:I,Price:N:10.2,Born:D,Ok:L", &f).ok());
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0].type, FieldType::kCharacter);
  EXPECT_EQ(f[0].length, 10);
  EXPECT_EQ(f[1].type, FieldType::kCiCharacter);
  EXPECT_EQ(f[1].name, "Name");
  EXPECT_EQ(f[2].type, FieldType::kInteger);
  EXPECT_EQ(f[3].type, FieldType::kNumeric);
  EXPECT_EQ(f[3].length, 10);
  EXPECT_EQ(f[3].decimals, 2);
  EXPECT_EQ(f[4].type, FieldType::kDate);
  EXPECT_EQ(f[5].type, FieldType::kLogical);
  EXPECT_EQ(FindField(f, "price"), 3);
  EXPECT_EQ(FindField(f, "nope"), -1);
}

TEST(FieldSpecTest, RejectsBadSpecsNamingTheColumn) {
  struct Case { const char* spec; const char* column; };
  const Case cases[] = {
      {"A:C", "A"},            // character without length
      {"A:C:0", "A"},          // zero length
      {"A:C:4001", "A"},       // too long
      {"A:X:3", "A"},          // unknown type
      {"A:I:4", "A"},          // integer takes no length
      {"A:N:3.2", "A"},        // no room for decimals
      {"A:C:1,a:C:2", "a"},    // duplicate name, letter case ignored
      {"1A:C:1", "1A"},        // starts with a digit
      {"A B:C:1", "A B"},      // blank inside
      {"A", "A"},              // no type
  };
  for (const Case& c : cases) {
    std::vector<FieldDef> f = {FieldDef{"KEEP", FieldType::kLogical, 1, 0}};
    EngineStatus s = ParseFieldSpec(c.spec, &f);
    EXPECT_EQ(s.code(), code::kInvalidFieldSpec) << c.spec;
    EXPECT_NE(s.text().find(std::string("column \"") + c.column + "\""), std::string::npos)
        << c.spec << ": " << s.text();
    ASSERT_EQ(f.size(), 1u) << c.spec;  // unchanged on failure
  }
}

}  // namespace
}  // namespace inxbld::dbengine
