// The demo installation as vlrdemo lays it out: a complete, self-contained program folder, the
// tables the rebuild has work with, and the server settings it can be pointed at.
#include "demo_installation.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "db/table_password.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace inxbld::tools::vlrdemo {
namespace {

namespace fs = std::filesystem;
using inxbld::testing::ReadWholeFile;
using inxbld::testing::RunProgram;

// Only the entries directly inside folder are listed, so a subfolder appears by its own name
// alone.
std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class DemoInstallationTest : public ::testing::Test {
 protected:
  // Each test gets a fresh demo under its own temporary folder.
  void SetUp() override { CreateDemo(root_, INXBLD_BIN_DIR, 5); }
  // Output of a dbtool command run in the temporary folder.
  inxbld::testing::ProgramResult Dbtool(std::vector<std::string> args) {
    // The DBTOOL path goes first, and the command runs in the temporary folder.
    args.insert(args.begin(), DBTOOL);
    return RunProgram(args, dir_.path());
  }

  inxbld::testing::TempDir dir_;
  // Members are initialised in declaration order, so dir_ exists before its Path builds root_.
  std::string root_ = dir_.Path("demo");
};

TEST_F(DemoInstallationTest, ProgramFolderHoldsTheToolAndTheEngineOnly) {
  std::set<std::string> expected = {"VlrBldInxCli", "libace32.so", "libadsloc32.so",
                                    "libaxcws32.so", "Ansi.chr",   "adslocal.cfg",
                                    "VeloraCRM.ini"};
  // VlrBldInx and ads.ini are expected only when the build folder has them.
  if (fs::exists(fs::path(INXBLD_BIN_DIR) / "VlrBldInx")) expected.insert("VlrBldInx");
  if (fs::exists(fs::path(INXBLD_BIN_DIR) / "ads.ini")) expected.insert("ads.ini");
  EXPECT_EQ(FileNames(root_ + "/Program"), expected);
  EXPECT_EQ(ReadWholeFile(root_ + "/Program/VeloraCRM.ini"),
            "[DATABASE]\r\nPath=" + root_ + "/DB\r\n");
  EXPECT_EQ(FileNames(root_ + "/DBSys"),
            (std::set<std::string>{"VeloraInx.ini", "VeloraInx2.ini", "VeloraInx3.ini"}));
  // A second CreateDemo over an existing demo must throw rather than write over it.
  EXPECT_THROW(CreateDemo(root_, INXBLD_BIN_DIR, 5), std::runtime_error) << "never over a demo";
}

TEST_F(DemoInstallationTest, DatabaseHasTheTablesTheRebuildWorksOn) {
  std::set<std::string> tables;
  for (const std::string& name : FileNames(root_ + "/DB")) {
    const std::string ext = fs::path(name).extension().string();
    // Both extension cases count, since SysLock.adt uses the lower-case one.
    if (ext == ".ADT" || ext == ".adt") tables.insert(name);
  }
  EXPECT_EQ(tables.size(), 20u);
  EXPECT_TRUE(tables.count("SysLock.adt") && tables.count("DicTables.ADT") &&
              tables.count("Notes.ADT"));

  const auto users = Dbtool({"rows", root_ + "/DB/DicTables.ADT"});
  size_t user_tables = 0;
  // Counts each ",U," in the DicTables rows, restarting the search one past the last hit.
  for (size_t at = users.out.find(",U,"); at != std::string::npos;
       at = users.out.find(",U,", at + 1)) {
    ++user_tables;
  }
  EXPECT_EQ(user_tables, 3u) << users.out;

  // Keyless records for the cleanup: a null and an empty RECID.
  const auto activities = Dbtool({"rows", root_ + "/DB/Activities.ADT"});
  // As rows prints them, a leading empty cell is a null RECID and a leading "" an empty one.
  EXPECT_NE(activities.out.find("\n,Null key,"), std::string::npos) << activities.out;
  EXPECT_NE(activities.out.find("\n\"\",Empty key,"), std::string::npos) << activities.out;

  // One encrypted table per password: unreadable without it.
  for (const char* name : {"CWorkers.ADT", "SysPMSettings.ADT"}) {
    const auto plain = Dbtool({"rows", root_ + "/DB/" + name});
    EXPECT_NE(plain.exit_code, 0) << name;
    EXPECT_NE(plain.err.find("is encrypted"), std::string::npos) << name << plain.err;
  }
}

TEST_F(DemoInstallationTest, PointAtServerReplacesTheServerSettings) {
  // Two calls in a row: the second must replace the first's [SERVER] section, not add another.
  PointAtServer(root_, 4711);
  PointAtServer(root_, 4712);
  EXPECT_TRUE(fs::exists(root_ + "/DBSys/VeloraServer.sr1"));
  const std::string cfg = ReadWholeFile(root_ + "/Program/adslocal.cfg");
  // find and rfind agree only when "[SERVER]" appears at most once.
  EXPECT_EQ(cfg.find("[SERVER]"), cfg.rfind("[SERVER]")) << cfg;
  EXPECT_NE(cfg.find("[SERVER]\nADDRESS=127.0.0.1\nPORT=4712\n"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("4711"), std::string::npos);
  EXPECT_NE(cfg.find("SORT_BUFFER_KB="), std::string::npos) << "the other settings stay";
  // A folder without a demo makes PointAtServer throw.
  EXPECT_THROW(PointAtServer(dir_.Path("nothing"), 1), std::runtime_error);
}

}  // namespace
}  // namespace inxbld::tools::vlrdemo
