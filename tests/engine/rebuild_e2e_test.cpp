// End-to-end runs of the rebuild on installations laid out by the generator, through the access
// layer and the build's engine: indexes, verification, records and log after each run.
#include <gtest/gtest.h>

#include "engine/installation_fixture.h"

namespace inxbld::engine::testing {
namespace {

using tools::instgen::Cells;
using tools::instgen::InstallationDescription;
using tools::instgen::TableDescription;

const char kFields[] = "RECID:C:10,NAME:C:20";

TableDescription MakeTable(const std::string& name, std::vector<Cells> rows,
                           std::vector<tools::instgen::IndexDescription> indexes = {}) {
  TableDescription t{name, kFields, {}, std::move(indexes), ""};
  for (auto& row : rows) t.rows.push_back({1, std::move(row)});
  return t;
}

InstallationDescription MainInstallation() {
  InstallationDescription d;
  TableDescription items = MakeTable("Items.ADT", {{"1", "Pear"}, {"", "Keyless"}, {std::nullopt, "Null"}},
                                     {{"OLD", "NAME", false, false, 512}});
  items.rows.push_back({300, {"x{n}", "Name{n%17}"}});
  d.tables.push_back(items);
  d.tables.push_back(MakeTable("Keep.ADT", {{"1", "a"}, {"", "b"}}));
  d.tables.push_back({"Notes.ADT", "RECID:C:10,TEXT:C:60", {{1, {"1", "the quick brown fox"}}}, {}, ""});
  TableDescription dictionary{"DicTables.ADT", "Table_Name:C:40,Type:C:1,RECID:C:10", {}, {}, ""};
  dictionary.rows = {{1, {"Users.ADT", "U", "1"}}, {1, {"Items.ADT", "S", "2"}}};
  d.tables.push_back(dictionary);
  d.tables.push_back(MakeTable("Users.ADT", {{"u1", "a"}, {"", "b"}, {"u2", "c"}},
                               {{"X", "NAME", false, false, 1024}}));
  TableDescription workers = MakeTable("CWorkers.ADT", {{"w1", "a"}, {"", "b"}});
  workers.password = db::TablePassword("CWorkers.ADT");
  d.tables.push_back(workers);
  TableDescription pm = MakeTable("SysPMData.ADT", {{"p1", "a"}});
  pm.password = db::TablePassword("SysPMData.ADT");
  d.tables.push_back(pm);

  d.files.push_back({"DBSys/VeloraInx.ini",
                     "[*Not4Rmv]\r\nKeep.ADT=N\r\n"
                     "[VlrInxVxx!!!###_1800_Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
                     "NAME=NAME*ixDescending\r\n"
                     "[Keep.ADT]\r\nVLR_PRIMARY_KEY=RECID\r\n"
                     "[*OP_FtsNoise_Notes_TextIdx]\r\n1=quick\r\n2=o'brien\r\n"
                     "[Notes.ADT*VlrFts]\r\nTextIdx=TEXT*MIN_WORD_LENGTH=2\r\n"
                     "[VlrInxVxx!!!###_5601_CWorkers.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"
                     "[SysPMData.ADT]\r\nBYNAME=NAME\r\n"
                     "[DicTables.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nBYNAME=Table_Name\r\n"});
  d.files.push_back({"DBSys/VeloraInx2.ini", "[Items.ADT]\r\nEXTRA=NAME;RECID\r\n"
                                             "[VlrInxVxx!!!###_1800_Items.ADT]\r\nMARKED=RECID*ixDescending\r\n"});
  d.files.push_back({"DBSys/VeloraInx3.ini", "[Items.ADT]\r\nInxPageSize=4096\r\n"});
  return d;
}

class RebuildEndToEndTest : public InstallationFixture {};

TEST_F(RebuildEndToEndTest, MainPath) {
  Generate(MainInstallation());
  // The index file's name on disk differs in letter case from the table's.
  std::filesystem::rename(DbPath("Items.Adi"), DbPath("items.adi"));

  ASSERT_TRUE(Run()) << Log();
  EXPECT_FALSE(run_failed_);
  EXPECT_TRUE(Errors().empty());

  const TableState items = Inspect("Items.ADT");
  ASSERT_EQ(items.orders.size(), 4u);
  EXPECT_EQ(items.orders[0].name, "PRIMARY");
  EXPECT_EQ(items.orders[0].expression, "RECID");
  EXPECT_EQ(items.orders[0].options & IX_INDEX_UNIQUE, IX_INDEX_UNIQUE);
  EXPECT_EQ(items.orders[1].name, "NAME");
  EXPECT_EQ(items.orders[1].options & IX_INDEX_DESCENDING, IX_INDEX_DESCENDING);
  EXPECT_EQ(items.orders[2].name, "MARKED");
  EXPECT_EQ(items.orders[3].name, "EXTRA");
  for (const auto& o : items.orders) EXPECT_EQ(o.page_size, 4096u) << o.name;
  // The repair removed the two keyless records before PRIMARY could be built.
  EXPECT_EQ(items.records.size(), 301u);
  EXPECT_FALSE(std::filesystem::exists(DbPath("items.adi")) &&
               std::filesystem::exists(DbPath("Items.Adi")))
      << "one index file";

  // Keep is flagged N: its keyless record stays.
  EXPECT_EQ(Inspect("Keep.ADT").records.size(), 2u);
  // Users came from the dictionary: PRIMARY only, keyless record cleaned.
  const TableState users = Inspect("Users.ADT");
  ASSERT_EQ(users.orders.size(), 1u);
  EXPECT_EQ(users.orders[0].name, "PRIMARY");
  EXPECT_EQ(users.records.size(), 2u);
  EXPECT_EQ(OrderNames("DicTables.ADT"), (std::vector<std::string>{"PRIMARY", "BYNAME"}));
  // Encrypted tables are rebuilt with their passwords and never cleaned by statements.
  EXPECT_EQ(Inspect("CWorkers.ADT").records.size(), 2u);
  EXPECT_EQ(OrderNames("CWorkers.ADT"), (std::vector<std::string>{"PRIMARY"}));
  EXPECT_EQ(OrderNames("SysPMData.ADT"), (std::vector<std::string>{"BYNAME"}));
  // The full-text index exists.
  EXPECT_NE(Inspect("Notes.ADT").full_text.find("TextIdx\tTEXT"), std::string::npos);

  ExpectLogInOrder({"HandlePageSizeInxIniFile", "TDatProgBuildIndex_DataModule.AddIndexesByFullPath",
                    "RbldInx:6", "ADD-X VlrInxVxx!!!###_1800_Items.ADT", "  *IsNeedNewPageSize: Items.ADT 4096",
                    "BuildIndexes-ERR", "RmvNullRecId-Bof", "Bof-Fix", "Eof-Fix",
                    "  *BldFtxInx:Notes TextIdx", "RbldInx:1", "MakeAfReInx-Bld-Bof",
                    "MakeAfReInxDelNullRecId-Bld-Eof", "MakeAfReInx-Bld-Eof"});
  // Pauses: the repair's three, then one of 50 ms per cleanup entry.
  const std::vector<uint32_t> sleeps = env_.Sleeps();
  ASSERT_GE(sleeps.size(), 3u);
  EXPECT_EQ((std::vector<uint32_t>(sleeps.begin(), sleeps.begin() + 3)),
            (std::vector<uint32_t>{2000, 2000, 2000}));
}

}  // namespace
}  // namespace inxbld::engine::testing
