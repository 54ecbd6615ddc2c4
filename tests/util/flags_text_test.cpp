/*
 * Tests small text helpers: Y/N flags, cutting tokens off the front of a text, joining a name and
 * a value, ASCII-only case folding and comparison, and trimming.
 */
#include <gtest/gtest.h>

#include "util/flags.h"
#include "util/text.h"

namespace inxbld::util {
namespace {

TEST(FlagsTest, BoolToYN) {
  EXPECT_EQ(BoolToYN(true), "Y");
  EXPECT_EQ(BoolToYN(false), "N");
}

TEST(FlagsTest, YNToBool) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"Y", true},     {"y", true},     {"TRUE", true}, {"true", true}, {"tRuE", true},
      {"N", false},    {"", false},     {"YES", false}, {"yes", false}, {"T", false},
      {" Y", false},   {"Y ", false},   {"1", false},   {"FALSE", false},
  };
  // Only "Y" and "TRUE" count as true, in any letter case and with nothing around them. Every
  // other text, the empty one included, is false.
  for (const Case& c : cases) EXPECT_EQ(YNToBool(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextTest, CutToken) {
  struct Case {
    const char* text;
    const char* separator;
    const char* token;
    const char* rest;
  };
  const Case cases[] = {
      {"2*0*18000*0", "*", "2", "0*18000*0"},
      {"18000", "*", "18000", ""},
      {"*0*1", "*", "", "0*1"},
      {"", "*", "", ""},
      {"a**b", "*", "a", "*b"},
      {"abc", "", "abc", ""},            // an empty separator takes everything
      {"name::value::x", "::", "name", "value::x"},
      {"AbXab", "ab", "AbX", ""},        // the separator is matched with its letter case
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // CutToken returns what comes before the first separator and leaves only what follows it.
    // Without a separator the whole text is returned and the text is emptied.
    EXPECT_EQ(CutToken(&text, c.separator), c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(TextTest, CutTokenTakesAVersionTextApart) {
  std::string text = "2*0*18000*0";
  std::vector<std::string> pieces;
  while (!text.empty()) pieces.push_back(CutToken(&text, "*"));
  // The loop above takes tokens until the rest is empty, which splits the text into its four
  // parts.
  EXPECT_EQ(pieces, (std::vector<std::string>{"2", "0", "18000", "0"}));
}

TEST(TextTest, MakeNameValueTrimsAndEscapesNothing) {
  EXPECT_EQ(MakeNameValue("*Not4Rmv", "*Not4Rmv"), "*Not4Rmv=*Not4Rmv");
  EXPECT_EQ(MakeNameValue(" CUSTOMERS ", "Y"), " CUSTOMERS =Y");
  // Name and value are joined with "=" exactly as given, blanks and any "=" inside them included.
  EXPECT_EQ(MakeNameValue("a=b", ""), "a=b=");
}

TEST(TextTest, CaseFoldingIsAsciiOnly) {
  const std::string high = "\xE0\xC9\x85";  // accented letters and the ellipsis in ANSI
  EXPECT_EQ(UpperAscii("abcXYZ09_" + high), "ABCXYZ09_" + high);
  EXPECT_EQ(LowerAscii("ABCxyz" + high), "abcxyz" + high);
  EXPECT_TRUE(SameTextAscii("DicTables.ADT", "DICTABLES.adt"));
  EXPECT_FALSE(SameTextAscii("\xE0", "\xC0"));  // no folding beyond ASCII
  EXPECT_FALSE(SameTextAscii("abc", "abcd"));
  // "SysPM" is found in "SYSPM_X" because ASCII case is ignored.
  EXPECT_TRUE(ContainsTextAscii("select * from SYSPM_X", "SysPM"));
  EXPECT_FALSE(ContainsTextAscii("select 1", "SysPM"));
}

TEST(TextTest, TrimRemovesBlanksAndControlCharacters) {
  EXPECT_EQ(Trim("\r\n  Form1 TForm1 \t\r\n"), "Form1 TForm1");
  // Every byte up to 0x20, control bytes included, is removed from both ends; here nothing else
  // remains.
  EXPECT_EQ(Trim(" \x01 "), "");
  EXPECT_EQ(Trim("a b"), "a b");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // bytes above 0x20 stay
}

}  // namespace
}  // namespace inxbld::util
