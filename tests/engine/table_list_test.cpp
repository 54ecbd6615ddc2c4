/*
 * Checks how LoadTableList sorts the sections of a definition file. Table sections become
 * section=table lines, *OP_ sections become option sections, and the *Not4Rmv entries become the
 * cleanup list. It also covers how ReadSectionValues reads one section.
 */
#include "engine/table_list.h"

#include <gtest/gtest.h>

namespace inxbld::engine {
namespace {

TableListLoad Load(const std::string& text) {
  return LoadTableList(platform::ProfileFile::Parse(text));
}

TEST(TableListTest, SectionsBecomeTablesOptionsAndCleanupList) {
  const TableListLoad load = Load(
      "[*Not4Rmv]\nItems.ADT=N\nOrders=Y\n"
      "[VlrInxVxx!!!###_1600_Items.ADT]\nI1=F1\n"
      "[*OP_FtsNoise_Notes_Body]\n1=the\n"
      "[Notes.ADT*VlrFts]\nBody=TEXT*x\n"
      "[ DicTables.ADT ]\nVLR_PRIMARY_KEY=RECID*ixUnique\n");
  ASSERT_TRUE(load.ok);
  // A marked section maps to its bare table name, while a *VlrFts section keeps its whole name on
  // both sides. The spaces around " DicTables.ADT " are trimmed.
  EXPECT_EQ(load.tables.Lines(),
            (std::vector<std::string>{"VlrInxVxx!!!###_1600_Items.ADT=Items.ADT",
                                      "Notes.ADT*VlrFts=Notes.ADT*VlrFts",
                                      "DicTables.ADT=DicTables.ADT"}));
  EXPECT_EQ(load.option_sections, (std::vector<std::string>{"*OP_FtsNoise_Notes_Body"}));
  // The cleanup entries are followed by one closing entry named after the section itself.
  EXPECT_EQ(load.null_key_cleanup.Lines(),
            (std::vector<std::string>{"Items.ADT=N", "Orders=Y", "*Not4Rmv=*Not4Rmv"}));
}

TEST(TableListTest, OnlyCleanupAndOptionSectionsGiveNoTables) {
  const TableListLoad load = Load("[*not4rmv]\n[*op_x]\na=b\n");
  ASSERT_TRUE(load.ok);
  EXPECT_EQ(load.tables.Count(), 0u);
  // Even an empty section in lower case yields that closing entry, spelled *Not4Rmv.
  EXPECT_EQ(load.null_key_cleanup.Lines(), (std::vector<std::string>{"*Not4Rmv=*Not4Rmv"}));
}

TEST(TableListTest, UnusableNameStopsTheWalkFromTheEnd) {
  const TableListLoad load =
      Load("[First.ADT]\nI=F\n[VlrInxVxx!!!###_1900_Mid.ADT]\nI=F\n[Last.ADT]\nI=F\n");
  EXPECT_FALSE(load.ok);
  EXPECT_EQ(load.message.substr(0, 36), "This index rebuild program is out of");
  // The last section was converted, the middle one stopped the walk, the first never looked at.
  EXPECT_EQ(load.tables.Lines(),
            (std::vector<std::string>{"First.ADT", "VlrInxVxx!!!###_1900_Mid.ADT",
                                      "Last.ADT=Last.ADT"}));
  EXPECT_NE(load.log_detail.find("\r\nVlrInxVxx!!!###_1900_Mid.ADT\r\n\r\n\r\n1\r\nFirst.ADT\r\n"),
            std::string::npos);
}

TEST(TableListTest, SectionValuesTakeTheFirstOfDuplicateKeys) {
  const auto file = platform::ProfileFile::Parse("[A]\nX=1\nY=2\nx=3\n;c=4\n");
  // The later x takes the first X's value under its own spelling. The ; line is skipped, and a
  // missing section gives an empty list.
  EXPECT_EQ(ReadSectionValues(file, "A").Lines(), (std::vector<std::string>{"X=1", "Y=2", "x=1"}));
  EXPECT_TRUE(ReadSectionValues(file, "B").Empty());
}

}  // namespace
}  // namespace inxbld::engine
