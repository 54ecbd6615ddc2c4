/*
 * Tests the list of "name=value" lines. Names match without regard to case and the first match
 * wins. A line splits at its first "=", and a line without one has no name. The list converts to
 * and from text with any kind of line break.
 */
#include "util/name_value_list.h"

#include <gtest/gtest.h>

namespace inxbld::util {
namespace {

TEST(NameValueListTest, LookUpIgnoresCaseAndFindsTheFirstMatch) {
  NameValueList list({"CUSTOMERS=Y", "customers=N", "Orders=RECID*ixUnique", "PlainEntry"});
  EXPECT_EQ(list.Value("Customers"), "Y");
  EXPECT_EQ(list.IndexOfName("CUSTOMERS"), 0u);
  EXPECT_EQ(list.Value("ORDERS"), "RECID*ixUnique");
  EXPECT_EQ(list.Value("Missing"), "");
  EXPECT_FALSE(list.IndexOfName("Missing").has_value());
}

TEST(NameValueListTest, ALineWithoutEqualsHasNoName) {
  NameValueList list({"PlainEntry", "=value only", "a=b=c"});
  EXPECT_FALSE(list.IndexOfName("PlainEntry").has_value());
  EXPECT_EQ(list.IndexOf("plainentry"), 0u);
  // With no "=", NameAt and ValueAt both give the empty text, while IndexOf still finds the line
  // by its whole text.
  EXPECT_EQ(list.NameAt(0), "");
  EXPECT_EQ(list.ValueAt(0), "");
  EXPECT_EQ(list.IndexOfName(""), 1u);  // an empty name is still a name
  EXPECT_EQ(list.NameAt(2), "a");
  EXPECT_EQ(list.ValueAt(2), "b=c");  // only the first "=" splits
}

TEST(NameValueListTest, SetValueReplacesTheFirstMatchOrAppends) {
  NameValueList list({"Tbl=N", "TBL=N"});
  list.SetValue("tbl", "Y");
  EXPECT_EQ(list.Line(0), "Tbl=Y");  // keeps the stored name's letter case
  EXPECT_EQ(list.Line(1), "TBL=N");
  list.SetValue("Other", "1");
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Line(2), "Other=1");
  list.AddPair("*Not4Rmv", "*Not4Rmv");
  EXPECT_EQ(list.Line(3), "*Not4Rmv=*Not4Rmv");
  list.Delete(0);
  list.Delete(99);  // out of range: nothing
  // Deleting the first line leaves "TBL=N" as the first match for "tbl".
  EXPECT_EQ(list.Value("tbl"), "N");
}

TEST(NameValueListTest, TextRoundTripsWithAnyLineBreak) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a=1", {"a=1"}},
      {"a=1\r\n", {"a=1"}},
      {"a=1\r\nb=2\nc=3\rd=4", {"a=1", "b=2", "c=3", "d=4"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\r", {"a", ""}},  // LF then CR: two breaks
  };
  for (const Case& c : cases) {
    NameValueList list;
    list.SetText(c.text);
    // A break at the very end adds no empty line, and CR LF counts as a single break.
    EXPECT_EQ(list.Lines(), c.lines) << c.text;
  }
  NameValueList list({"a=1", "b=2"});
  // Text ends every line with CR LF, the last one included.
  EXPECT_EQ(list.Text(), "a=1\r\nb=2\r\n");
}

}  // namespace
}  // namespace inxbld::util
