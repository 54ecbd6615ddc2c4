// Two dbtool processes import into one shared table at the same time: every record lands in
// its own slot, the orders match the records, and a reader that opened the table before them
// (in this process) sees every record they appended.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "dbengine/table/table_file.h"
#include "platform/env.h"
#include "tools/dbtool_process.h"

namespace inxbld::testing {
namespace {

namespace fs = std::filesystem;
using dbengine::EngineStatus;
using dbengine::TableFile;

constexpr int kPerProcess = 400;

class ConcurrentAppendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("append_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    table_ = (dir_ / "Items.ADT").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A CSV of kPerProcess rows whose RECIDs start with prefix.
  std::string Rows(const std::string& prefix) {
    const fs::path p = dir_ / (prefix + ".csv");
    std::ofstream out(p, std::ios::binary);
    out << "RECID,QTY\n";
    for (int i = 0; i < kPerProcess; ++i) out << prefix << i << ',' << i % 7 << '\n';
    return p.string();
  }

  ToolResult MustRun(const std::vector<std::string>& args) {
    ToolResult r = RunDbtool(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << ": " << r.out << r.err;
    return r;
  }

  fs::path dir_;
  std::string table_;
};

TEST_F(ConcurrentAppendTest, TwoImportingProcessesKeepEveryRecordAndOrder) {
  MustRun({"create", table_, "--fields", "RECID:C:10,QTY:I"});
  MustRun({"index", table_, "PRIMARY", "RECID", "--unique"});
  MustRun({"index", table_, "BYQTY", "QTY", "--page-size", "512"});
  const std::string a = Rows("A"), b = Rows("B");

  std::unique_ptr<TableFile> reader;
  EngineStatus s = TableFile::Open(platform::Env::Default(), table_,
                                   platform::ShareMode::kShared, true, &reader);
  ASSERT_TRUE(s.ok()) << s.text();
  ASSERT_EQ(reader->RecordCount(), 0u);

  pid_t pids[2];
  int outs[2], errs[2];
  ASSERT_TRUE(SpawnDbtool({"import", table_, a}, &pids[0], &outs[0], &errs[0]));
  ASSERT_TRUE(SpawnDbtool({"import", table_, b}, &pids[1], &outs[1], &errs[1]));
  for (int i = 0; i < 2; ++i) {
    const std::string out = ReadToEnd(outs[i]), err = ReadToEnd(errs[i]);
    int status = 0;
    waitpid(pids[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << err;
  }

  // The reader's count is stale until it asks for a record past it.
  std::vector<dbengine::Value> values;
  bool deleted = true;
  s = reader->Read(2 * kPerProcess, &values, &deleted);
  ASSERT_TRUE(s.ok()) << s.text();
  EXPECT_EQ(reader->RecordCount(), uint32_t(2 * kPerProcess));

  std::set<std::string> seen;
  s = reader->ForEach([&](uint32_t, const dbengine::RecordView& r) {
    seen.insert(r.Get(0).text);
    return EngineStatus::Ok();
  });
  ASSERT_TRUE(s.ok()) << s.text();
  std::set<std::string> expected;
  for (const char* prefix : {"A", "B"})
    for (int i = 0; i < kPerProcess; ++i) expected.insert(prefix + std::to_string(i));
  EXPECT_EQ(seen, expected);

  EXPECT_EQ(MustRun({"verify", table_}).out, table_ + ": ok\n");
  const std::string json = MustRun({"info", table_, "--json"}).out;
  EXPECT_EQ(json.rfind("{\"records\": " + std::to_string(2 * kPerProcess) + ",", 0), 0u) << json;
}

}  // namespace
}  // namespace inxbld::testing
