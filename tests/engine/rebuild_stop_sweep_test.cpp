// A run stopped at any engine write leaves every table's records intact and the next run
// completes: the engine's [TEST] STOP_AT_WRITE setting ends a child process (rebuild_child) at
// its Nth file write, for every N until a run gets through without being stopped.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "engine/installation_fixture.h"
#include "util/text.h"

namespace inxbld::engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kStopped = 86;

// Exit code of rebuild_child on root; -1 when it did not exit normally.
int RunChild(const std::string& root) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string child = std::string(INXBLD_TESTS_BIN_DIR) + "/rebuild_child";
    execl(child.c_str(), child.c_str(), root.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class RebuildStopSweepTest : public InstallationFixture {
 protected:
  // RECID values per table, keyless records apart.
  struct Records {
    std::multiset<std::string> keyed;
    size_t keyless = 0;
  };
  Records ReadRecords(const std::string& table) {
    Records r;
    for (const auto& record : Inspect(table).records) {
      if (record[0].empty() || record[0] == "<null>") {
        ++r.keyless;
      } else {
        r.keyed.insert(record[0]);
      }
    }
    return r;
  }
};

TEST_F(RebuildStopSweepTest, EveryStopLeavesRecordsAndTheNextRunCompletes) {
  tools::instgen::InstallationDescription d;
  d.program = true;
  d.tables.push_back({"Items.ADT", "RECID:C:10,NAME:C:20",
                      {{1, {"1", "a"}}, {1, {"", "b"}}, {1, {"2", "c"}}, {40, {"x{n}", "n{n%7}"}}},
                      {{"OLD", "NAME", false, false, 0}}, ""});
  d.tables.push_back({"Users.ADT", "RECID:C:10,NAME:C:20",
                      {{1, {"u1", "a"}}, {1, {std::nullopt, "b"}}, {1, {"u2", "c"}}}, {}, ""});
  d.tables.push_back({"DicTables.ADT", "Table_Name:C:40,Type:C:1,RECID:C:10",
                      {{1, {"Users.ADT", "U", "1"}}}, {}, ""});
  d.files.push_back({"DBSys/VeloraInx.ini",
                     "[*Not4Rmv]\r\nItems.ADT=Y\r\n[Items.ADT]\r\nNAME=NAME*ixDescending\r\n"
                     "BOTH=NAME;RECID\r\n[DicTables.ADT]\r\nVLR_PRIMARY_KEY=RECID*ixUnique\r\n"});
  Generate(d);
  const std::string root = Root();
  const std::string pristine = dir_.Path("pristine-DB");
  fs::copy(dir_.Path("DB"), pristine, fs::copy_options::recursive);
  const std::string settings = dir_.Path("Program/adslocal.cfg");
  const std::string plain_settings = inxbld::testing::ReadWholeFile(settings);

  std::map<std::string, Records> before;
  for (const char* table : {"Items.ADT", "Users.ADT", "DicTables.ADT"}) {
    before[table] = ReadRecords(table);
  }

  int stops = 0;
  for (int n = 1; n < 10000; ++n) {
    SCOPED_TRACE("stopped at write " + std::to_string(n));
    fs::remove_all(dir_.Path("DB"));
    fs::copy(pristine, dir_.Path("DB"), fs::copy_options::recursive);
    dir_.WriteFile("Program/adslocal.cfg",
                   plain_settings + "[TEST]\r\nSTOP_AT_WRITE=" + std::to_string(n) + "\r\n");
    const int first = RunChild(root);
    dir_.WriteFile("Program/adslocal.cfg", plain_settings);
    ASSERT_TRUE(first == kStopped || first == 0) << "exit " << first;

    // Whatever was stopped, no keyed record is lost or changed. An index file the stop cut
    // short may be unreadable until the next run deletes it, so the records are read from a
    // copy of the folder without the index files (journals included).
    const std::string copy = dir_.Path("stopped-DB");
    fs::remove_all(copy);
    fs::create_directory(copy);
    for (const auto& entry : fs::directory_iterator(dir_.Path("DB"))) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && util::SameTextAscii(name.substr(name.size() - 4), ".adi")) continue;
      fs::copy(entry.path(), copy + "/" + name);
    }
    inspect_folder_ = copy;
    for (const auto& [table, records] : before) {
      const Records now = ReadRecords(table);
      EXPECT_EQ(now.keyed, records.keyed) << table;
      EXPECT_LE(now.keyless, records.keyless) << table;
    }
    inspect_folder_.clear();
    if (first == 0) break;  // the run got through: every write has had its stop
    ++stops;

    ASSERT_EQ(RunChild(root), 0) << "the run after the stop must complete";
    EXPECT_EQ(OrderNames("Items.ADT"), (std::vector<std::string>{"NAME", "BOTH"}));
    EXPECT_EQ(OrderNames("Users.ADT"), (std::vector<std::string>{"PRIMARY"}));
    EXPECT_EQ(ReadRecords("Items.ADT").keyless, 0u);
    EXPECT_EQ(ReadRecords("Users.ADT").keyless, 0u);
  }
  EXPECT_GT(stops, 5) << "the sweep must reach the run's writes";
  RecordProperty("stops", stops);
}

}  // namespace
}  // namespace inxbld::engine::testing
