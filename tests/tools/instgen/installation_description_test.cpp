/*
 * Checks ParseDescription on one input mixing a comment, LF and CRLF line ends and the table,
 * index, row, rows, password, file and flag lines, then checks malformed inputs throw
 * std::invalid_argument whose message starts with "line ".
 */
#include "installation_description.h"

#include <gtest/gtest.h>

namespace inxbld::tools::instgen {
namespace {

TEST(InstallationDescriptionTest, ParsesTablesRowsIndexesFilesAndFlags) {
  const InstallationDescription d = ParseDescription(
      "# a comment\n"
      "table Items.ADT RECID:C:10,NAME:C:20\n"
      "index NAME NAME unique descending page-size 4096\n"
      "row 1|Alpha\n"
      "row \"\"|\n"
      "rows 3 x{n}|N{n%2}\n"
      "password Secret\n"
      "file DBSys/VeloraInx.ini\r\n"
      "[Items.ADT]\r\n"
      "NAME=NAME\r\n"
      "end\r\n"
      "program\n"
      "server-marker\n");
  ASSERT_EQ(d.tables.size(), 1u);
  const TableDescription& t = d.tables[0];
  EXPECT_EQ(t.file_name, "Items.ADT");
  EXPECT_EQ(t.fields, "RECID:C:10,NAME:C:20");
  EXPECT_EQ(t.password, "Secret");
  ASSERT_EQ(t.indexes.size(), 1u);
  EXPECT_TRUE(t.indexes[0].unique);
  EXPECT_TRUE(t.indexes[0].descending);
  EXPECT_EQ(t.indexes[0].page_size, 4096u);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].cells, (Cells{"1", "Alpha"}));
  // In a row, "" is an empty cell while nothing at all is an absent one, std::nullopt.
  EXPECT_EQ(t.rows[1].cells, (Cells{"", std::nullopt}));
  EXPECT_EQ(t.rows[2].count, 3u);
  // rows 3 is kept once with count 3; ExpandCells with 3 fills {n} with 3 and {n%2} with 3 % 2 =
  // 1.
  EXPECT_EQ(ExpandCells(t.rows[2].cells, 3), (Cells{"x3", "N1"}));
  ASSERT_EQ(d.files.size(), 1u);
  EXPECT_EQ(d.files[0].relative_path, "DBSys/VeloraInx.ini");
  // The file body keeps its CRLF endings and stops before the end line.
  EXPECT_EQ(d.files[0].text, "[Items.ADT]\r\nNAME=NAME\r\n");
  EXPECT_TRUE(d.program);
  EXPECT_TRUE(d.server_marker);
}

TEST(InstallationDescriptionTest, ErrorsNameTheLine) {
  // Each input fails differently: a row with no table, a table with no fields, an unknown word, an
  // index with no expression, and a file with no end line.
  for (const char* bad : {"row 1|2\n", "table OnlyName\n", "frobnicate\n",
                          "table T A:C:1\nindex X\n", "file F\nno end\n"}) {
    try {
      ParseDescription(bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 5), "line ") << bad;
    }
  }
}

}  // namespace
}  // namespace inxbld::tools::instgen
