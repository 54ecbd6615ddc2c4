/*
 * Checks that UpperAscii and EqualsNoCase fold only the ASCII letters and leave every other byte,
 * Latin-1 included, as it is.
 */
#include "dbengine/common/text_case.h"

#include <gtest/gtest.h>

namespace inxbld::dbengine {
namespace {

TEST(TextCaseTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("Name_1 z"), "NAME_1 Z");
  EXPECT_EQ(UpperAscii("\xE4\xF6\xFC"), "\xE4\xF6\xFC");  // Latin-1 bytes stay as they are
  EXPECT_EQ(UpperAscii(""), "");
}

TEST(TextCaseTest, ComparesWithoutRegardToCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {Case{"Primary", "PRIMARY", true}, Case{"primary", "primar", false},
                        Case{"", "", true}, Case{"a1", "A2", false},
                        Case{"\xE4", "\xC4", false}}) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace inxbld::dbengine
