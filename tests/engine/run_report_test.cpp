// The report of a run against the run itself: a run with a failing table, a key repair after
// 7059 and a cleanup gives a report whose entries match the log, the recorded pauses and what
// the tables hold afterwards; the report file is replaced whole, also for a failed run.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/installation_fixture.h"
#include "engine/run_report.h"
#include "install/file_helpers.h"
#include "support/temp_dir.h"

namespace inxbld::engine::testing {
namespace {

using tools::instgen::InstallationDescription;
using tools::instgen::TableDescription;

TableDescription Table(const std::string& name, std::vector<tools::instgen::Cells> rows) {
  TableDescription t{name, "RECID:C:10,NAME:C:20", {}, {}, ""};
  for (auto& row : rows) t.rows.push_back({1, std::move(row)});
  return t;
}

class RunReportTest : public InstallationFixture {
 protected:
  void SetUp() override {
    InstallationDescription d;
    // Two keyless records make the unique key fail with 7059; the repair deletes them.
    d.tables.push_back(
        Table("Items.ADT", {{"1", "a"}, {"", "b"}, {std::nullopt, "c"}, {"2", "d"}, {"3", "e"}}));
    d.tables.push_back(Table("Keep.ADT", {{"1", "a"}, {"", "b"}}));
    d.files.push_back({"DBSys/VeloraInx.ini",
                       "[*Not4Rmv]\r\nKeep.ADT=Y\r\n"
                       "[Items.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\nNAME=NAME\r\n"
                       "[Missing.ADT]\r\nNAME=NAME\r\n"
                       "[Keep.ADT]\r\nNAME=NAME\r\n"});
    Generate(d);
  }
};

TEST_F(RunReportTest, FailingTableAndKeyRepairAsTheLogAndTablesSay) {
  RunReport report(env_);
  observer_ = &report;
  const bool result = Run();
  report.Finish(result ? "completed" : "failed");
  EXPECT_FALSE(result);
  const std::string log = Log();

  ASSERT_EQ(report.Tables().size(), 3u);
  const ReportTable& items = report.Tables()[0];
  const ReportTable& missing = report.Tables()[1];
  const ReportTable& keep = report.Tables()[2];
  EXPECT_EQ(items.table, "Items.ADT");
  EXPECT_EQ(items.status, "rebuilt");
  ASSERT_EQ(items.indexes.size(), 2u);
  const ReportIndex& primary = items.indexes[0];
  EXPECT_EQ(primary.name, "PRIMARY");
  EXPECT_EQ(primary.status, "repaired");
  ASSERT_TRUE(primary.error.has_value());
  EXPECT_EQ(primary.error->engine_code, 7059u);
  EXPECT_NE(log.find("Bof-Fix"), std::string::npos);
  EXPECT_EQ(primary.repair_deleted, 2);
  EXPECT_EQ(report.RepairDeleted(), 2);

  // The keys reported are the keys the table's orders hold.
  const TableState state = Inspect("Items.ADT");
  EXPECT_EQ(state.records.size(), 3u);
  ASSERT_EQ(state.orders.size(), 2u);
  EXPECT_EQ(primary.keys, state.orders[0].keys);
  EXPECT_EQ(items.indexes[1].keys, state.orders[1].keys);
  EXPECT_EQ(items.indexes[1].status, "built");

  // The failing table: as the log and the error box have it.
  EXPECT_EQ(missing.table, "Missing.ADT");
  EXPECT_EQ(missing.status, "failed");
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_TRUE(missing.error->engine_code.has_value());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], missing.error->text + "\r\nMissing.ADT");
  EXPECT_NE(log.find("AddIndexes-ERR"), std::string::npos);
  EXPECT_EQ(keep.status, "rebuilt");

  // Pauses: exactly those the run took.
  uint64_t total = 0;
  for (uint32_t ms : env_.Sleeps()) total += ms;
  EXPECT_EQ(report.Pauses().count, env_.Sleeps().size());
  EXPECT_EQ(report.Pauses().total_ms, total);
  EXPECT_GE(report.Pauses().count, 3u);  // the key repair's three

  // The definition pass failed: no cleanup ran.
  EXPECT_TRUE(report.Cleanup().empty());
  EXPECT_EQ(Inspect("Keep.ADT").records.size(), 2u);

  // The file: replaced whole, no temporary left, the failed result in it.
  const std::string path = dir_.Path("report.json");
  dir_.WriteFile("report.json", "old");
  install::WriteFileAtomically(*platform::Env::Default(), path, report.Json());
  const std::string json = inxbld::testing::ReadWholeFile(path);
  EXPECT_EQ(json, report.Json());
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_NE(json.find("\"result\": \"failed\""), std::string::npos);
  EXPECT_NE(json.find("\"engine_code\": 7059"), std::string::npos);
  EXPECT_NE(json.find("\"key_repair\": 2"), std::string::npos) << json;
}

TEST_F(RunReportTest, CleanupDeletesAreCounted) {
  // Without the failing table the run reaches the cleanup.
  dir_.WriteFile("DBSys/VeloraInx.ini",
                 "[*Not4Rmv]\r\nKeep.ADT=Y\r\nItems.ADT=N\r\n"
                 "[Keep.ADT]\r\nNAME=NAME\r\n");
  RunReport report(env_);
  observer_ = &report;
  ASSERT_TRUE(Run()) << Log();
  ASSERT_EQ(report.Cleanup().size(), 2u);
  EXPECT_EQ(report.Cleanup()[0].table, "Keep.ADT");
  EXPECT_EQ(report.Cleanup()[0].status, "deleted");
  EXPECT_EQ(report.Cleanup()[0].records_deleted, 1);
  EXPECT_EQ(report.Cleanup()[1].status, "not run");
  EXPECT_EQ(report.CleanupDeleted(), 1);
  EXPECT_EQ(Inspect("Keep.ADT").records.size(), 1u);
}

TEST(WriteFileAtomicallyTest, AFailedRenameLeavesTheOldFileAndNoTemporary) {
  inxbld::testing::TempDir dir;
  platform::TestEnv env;
  const std::string path = dir.Path("r.json");
  dir.WriteFile("r.json", "old");
  env.InjectFault({platform::TestEnv::Op::kMoveFile, 1, platform::kErrorAccessDenied, false,
                   "r.json.tmp"});
  EXPECT_THROW(install::WriteFileAtomically(env, path, "new"), std::runtime_error);
  EXPECT_EQ(inxbld::testing::ReadWholeFile(path), "old");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  install::WriteFileAtomically(env, path, "new");
  EXPECT_EQ(inxbld::testing::ReadWholeFile(path), "new");
}

}  // namespace
}  // namespace inxbld::engine::testing
