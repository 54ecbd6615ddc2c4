/*
 * Checks how MergeExtraIndexes appends a table's entries from the supplementary file to that
 * table's index list. Entries of the section named as asked come first. When that name carries a
 * marker, the entries of the bare table name's section follow. Each section that adds entries
 * yields one event with a tag and a before, added and after listing. A file with no matching
 * section leaves the list alone and yields no events.
 */
#include "engine/supplementary_file.h"

#include <gtest/gtest.h>

namespace inxbld::engine {
namespace {

TEST(SupplementaryFileTest, SectionWithoutMarkerIsReadOnce) {
  const auto supp = platform::ProfileFile::Parse("[Items.ADT]\nX1=F9\n");
  util::NameValueList list({"I1=F1"});
  const auto events = MergeExtraIndexes(supp, "Items.ADT", list);
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"I1=F1", "X1=F9"}));
  ASSERT_EQ(events.size(), 1u);
  // The tag is the section read, then the section asked for, then a trailing space.
  EXPECT_EQ(events[0].tag, "ADD-X Items.ADT Items.ADT ");
  // Each block is a marker, a count and then the entries: 1 before, 1 added, 2 after, with the
  // blocks joined by CRLF.
  EXPECT_EQ(events[0].detail,
            "\r\n*GEN-BF*1\r\nI1=F1\r\n\r\n*Add*1\r\nX1=F9\r\n\r\n*GEN-AF*2\r\nI1=F1\r\nX1=F9\r\n");
}

TEST(SupplementaryFileTest, MarkedSectionFirstThenBareName) {
  const std::string marked = "VlrInxVxx!!!###_1600_Items.ADT";
  const auto supp =
      platform::ProfileFile::Parse("[Items.ADT]\nB1=FB\n[" + marked + "]\nM1=FM\nI1=dup\n");
  util::NameValueList list({"I1=F1"});
  const auto events = MergeExtraIndexes(supp, marked, list);
  // The second I1 is appended beside the first rather than replacing it, so the merge keeps
  // duplicate names.
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"I1=F1", "M1=FM", "I1=dup", "B1=FB"}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].tag, "ADD-X " + marked + " " + marked + " ");
  // The bare-name section comes second even though it stands first in the file.
  EXPECT_EQ(events[1].tag, "ADD-X Items.ADT " + marked + " ");
}

TEST(SupplementaryFileTest, NothingAddedNothingReported) {
  util::NameValueList list({"I1=F1"});
  EXPECT_TRUE(MergeExtraIndexes(platform::ProfileFile::Parse("[Other.ADT]\nX=Y\n"), "Items.ADT",
                                list).empty());
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
}  // namespace inxbld::engine
