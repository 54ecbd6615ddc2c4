// VlrBldInxCli's administrator modes end to end, run from the program folder of a demo
// installation: --plan and --verify leave every table and index file as it was, --verify finds
// the damage a test does and skips a table another program holds, --report is written for a
// failed run too, and the command line's own errors exit 64.
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "shell/demo_installation.h"
#include "tools/dbtool_process.h"

namespace inxbld::shell::testing {
namespace {

namespace fs = std::filesystem;
using inxbld::testing::ProgramResult;
using inxbld::testing::ReadWholeFile;
using inxbld::testing::RunProgram;

constexpr char kRunner[] = "VlrBldInxCli";

// Each test runs the real runner as a child process in a fresh demo installation. DatabaseFiles
// snapshots let a test prove that a mode wrote no byte.
class RunnerModesTest : public ::testing::Test {
 protected:
  ProgramResult RunRunner(std::vector<std::string> args = {}) {
    args.insert(args.begin(), demo_.Path(std::string("Program/") + kRunner));
    return RunProgram(args, demo_.WorkDir());
  }
  // Every file of the database folder with its bytes.
  std::map<std::string, std::string> DatabaseFiles() const {
    std::map<std::string, std::string> files;
    // Keyed by file name over the folder's direct entries, so comparing two snapshots catches a
    // changed, added or removed file.
    for (const auto& e : fs::directory_iterator(demo_.Path("DB"))) {
      files[e.path().filename().string()] = ReadWholeFile(e.path().string());
    }
    return files;
  }
  // Inverts every bit of one byte at offset at. Opening with in and out together keeps the rest of
  // the file, where out alone would truncate it.
  void FlipByte(const std::string& file, size_t at) {
    std::fstream f(demo_.Path("DB/" + file), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    const char c = static_cast<char>(f.get());
    // Seeks again because get() moved the position one byte past at.
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(c ^ 0xFF));
  }

  DemoInstallation demo_;
};

TEST_F(RunnerModesTest, PlanTouchesNoTableAndSaysWhetherARunWouldStart) {
  const auto before = DatabaseFiles();
  // --plan prints a text plan of the run. The second run asks for the same plan as JSON.
  ProgramResult r = RunRunner({"--plan"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Run: would start"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[VlrInxVxx!!!###_1800_Accounts.ADT] Accounts.ADT"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Problems: 0"), std::string::npos) << r.out;
  r = RunRunner({"--plan", "--json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // rfind from position 0 can match only at the start, so this checks that the JSON begins with
  // its format line.
  EXPECT_EQ(r.out.rfind("{\n  \"format\": \"VlrBldInx-plan-1\",", 0), 0u) << r.out;
  // After two plan runs the database folder is byte for byte as before, and no stop file was made.
  EXPECT_EQ(DatabaseFiles(), before);
  EXPECT_FALSE(fs::exists(demo_.Path("DBSys/VeloraStop.INI")));
  const std::string log = demo_.Log(kRunner);
  EXPECT_NE(log.find("Proc_Name=RunPlan-Bld-Eof\r\nY"), std::string::npos) << log;
  EXPECT_EQ(log.find("MainFrm-Bld-Bof"), std::string::npos);

  // Without this definitions file, the plan says the run would stop, reports the file not found
  // and exits 1.
  fs::remove(demo_.Path("DBSys/VeloraInx.ini"));
  r = RunRunner({"--plan"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Run: would stop at the files"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Not found"), std::string::npos) << r.out;
}

TEST_F(RunnerModesTest, VerifyFindsDamageSkipsHeldTablesAndChangesNoByte) {
  // A real rebuild runs first, so verify reads index files the runner itself wrote. A clean verify
  // must find no damage and change nothing.
  ASSERT_EQ(RunRunner().exit_code, 0);
  auto before = DatabaseFiles();
  ProgramResult r = RunRunner({"--verify"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" 0 damaged, 0 skipped,"), std::string::npos) << r.out;
  EXPECT_EQ(DatabaseFiles(), before);

  // A flipped byte inside an order's pages, a truncated index file.
  const size_t contacts_size = fs::file_size(demo_.Path("DB/Contacts.Adi"));
  // One byte past the middle of Contacts.Adi is inverted, and Leads.Adi is cut to 1000 bytes. Both
  // tables count as damaged, which gives exit code 1 and "2 damaged".
  FlipByte("Contacts.Adi", contacts_size / 2 + 8);
  fs::resize_file(demo_.Path("DB/Leads.Adi"), 1000);
  before = DatabaseFiles();
  r = RunRunner({"--verify"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("Contacts.ADT: Order "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Leads.ADT: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 2 damaged, 0 skipped,"), std::string::npos) << r.out;
  EXPECT_EQ(DatabaseFiles(), before);
  EXPECT_NE(demo_.Log(kRunner).find("VerifyIndexes-ERR"), std::string::npos);

  // A table held exclusively is skipped, not damaged; the encrypted tables were read.
  inxbld::testing::Holder holder({"hold", "--exclusive", demo_.Path("DB/Accounts.ADT"), "60"});
  // Waits for the holder's "holding" line, so Accounts is already held exclusively when verify
  // starts.
  ASSERT_EQ(holder.line(), "holding");
  r = RunRunner({"--verify", "--json"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const size_t accounts = r.out.find("\"table\": \"Accounts.ADT\"");
  ASSERT_NE(accounts, std::string::npos) << r.out;
  // The first "status" after the Accounts entry must be the skipped one. Comparing the two finds
  // keeps a later table's status from matching.
  EXPECT_EQ(r.out.find("\"status\": \"skipped\"", accounts),
            r.out.find("\"status\"", accounts))
      << r.out;
  const size_t workers = r.out.find("\"table\": \"CWorkers.ADT\"");
  ASSERT_NE(workers, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"status\": \"sound\"", workers), r.out.find("\"status\"", workers))
      << r.out;
  // Even with damaged files and a held table, verify wrote nothing into the folder.
  EXPECT_EQ(DatabaseFiles(), before);
}

TEST_F(RunnerModesTest, ReportIsWrittenForAFailedRun) {
  const std::string report = demo_.WorkDir() + "/report.json";
  // A stale file sits at the report path. The starts-with check on the format line proves it was
  // replaced, not appended to.
  std::ofstream(report) << "an older report";
  {
    // The holder lives in its own block, so Contacts is released before the second run.
    inxbld::testing::Holder holder({"hold", demo_.Path("DB/Contacts.ADT"), "60"});
    ASSERT_EQ(holder.line(), "holding");
    const ProgramResult r = RunRunner({"--report", report});
    EXPECT_EQ(r.exit_code, 1) << r.err;
  }
  const std::string json = ReadWholeFile(report);
  EXPECT_EQ(json.rfind("{\n  \"format\": \"VlrBldInx-report-1\",", 0), 0u) << json;
  EXPECT_NE(json.find("\"result\": \"failed\""), std::string::npos) << json;
  const size_t contacts = json.find("\"table\": \"Contacts.ADT\"");
  ASSERT_NE(contacts, std::string::npos);
  EXPECT_EQ(json.find("\"status\": \"failed\"", contacts), json.find("\"status\"", contacts));
  EXPECT_FALSE(fs::exists(report + ".tmp"));
  EXPECT_NE(demo_.Log(kRunner).find("RunReport"), std::string::npos);

  // A report that cannot be written fails the run's exit code and says why.
  const ProgramResult r = RunRunner({"--report", demo_.WorkDir() + "/no/such/folder/r.json"});
  // The report's folder does not exist, so writing fails. The exit code becomes 1 and standard
  // error gives the reason.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("The report was not written"), std::string::npos) << r.err;
}

TEST_F(RunnerModesTest, CommandLine) {
  ProgramResult r = RunRunner({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "VlrBldInxCli 2.0.18000.0\n");
  r = RunRunner({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("--verify"), std::string::npos) << r.out;
  // Each combination is refused before anything runs: an unknown option, two modes at once, --json
  // without a mode, --report without its file, --report with --plan, and a bare argument. Each
  // exits 64 with the usage on standard error and nothing on standard output. The failure message
  // names only the first argument.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--bogus"}, {"--plan", "--verify"}, {"--json"},
        {"--report"}, {"--plan", "--report", "r.json"}, {"extra"}}) {
    r = RunRunner(wrong);
    EXPECT_EQ(r.exit_code, 64) << wrong[0];
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // Nothing ran: no log was started.
  EXPECT_FALSE(fs::exists(demo_.Path("Logs/UserLog_VlrBldInxCli.TXT")));
}

}  // namespace
}  // namespace inxbld::shell::testing
