// VlrBldInxCli end to end: run from the program folder of a demo installation, as an
// administrator's scheduled job would. Each exit code comes from a real cause: a clean run (0),
// a table held open by another program (1), a start-up check that fails (2).
#include <filesystem>

#include <gtest/gtest.h>

#include "dbengine/client/engine_loader.h"
#include "shell/demo_installation.h"
#include "tools/dbtool_process.h"

namespace inxbld::shell::testing {
namespace {

namespace fs = std::filesystem;
using inxbld::testing::ProgramResult;
using inxbld::testing::RunProgram;

constexpr char kRunner[] = "VlrBldInxCli";

class CommandLineRunnerTest : public ::testing::Test {
 protected:
  ProgramResult RunRunner(std::vector<std::string> args = {}) {
    args.insert(args.begin(), demo_.Path(std::string("Program/") + kRunner));
    return RunProgram(args, demo_.WorkDir());
  }
  std::string Log() const { return demo_.Log(kRunner); }
  // The indexes dbtool reports for a table, one "NAME = EXPRESSION..." line each.
  std::string Indexes(const std::string& table) const {
    const ProgramResult r =
        RunProgram({DBTOOL, "info", demo_.Path("DB/" + table)}, demo_.WorkDir());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(r.out.find("indexes:"));
  }
  bool StopFileExists() const { return fs::exists(demo_.Path("DBSys/VeloraStop.INI")); }

  DemoInstallation demo_;
};

TEST_F(CommandLineRunnerTest, CleanRunCompletesWithExitCodeZero) {
  // A stop file left over by a killed run is taken over and withdrawn at the end.
  std::ofstream(demo_.Path("DBSys/VeloraStop.INI")) << "left over";
  const ProgramResult r = RunRunner();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Completed Successfully\n");
  // Standard error is a file here: the outcome box only, no progress line.
  EXPECT_EQ(r.err, "Message: Completed Successfully\n");
  EXPECT_FALSE(StopFileExists());

  const std::string log = Log();
  EXPECT_NE(log.find("Proc_Name=MainFrm-Bld-Bof\r\nN"), std::string::npos) << log;
  EXPECT_NE(log.find("Proc_Name=MainFrm-Bld-Eof\r\nY"), std::string::npos) << log;
  EXPECT_NE(log.find("ConnInfo: 0 " + demo_.Path(std::string("Program/") + kRunner)),
            std::string::npos);
  EXPECT_EQ(log.find("VlrHlt"), std::string::npos);
  EXPECT_FALSE(fs::exists(demo_.Path("Logs/UserLog_VlrBldInx.TXT")));

  // The definitions were applied: the demo's old index is gone, the defined ones are there.
  const std::string accounts = Indexes("Accounts.ADT");
  EXPECT_EQ(accounts.find("OLDNAME"), std::string::npos) << accounts;
  EXPECT_NE(accounts.find("PRIMARY = RECID unique"), std::string::npos) << accounts;
  EXPECT_NE(accounts.find("CITY = CITY;NAME"), std::string::npos) << accounts;
  EXPECT_NE(Indexes("UsrVisits.ADT").find("PRIMARY = RECID unique"), std::string::npos);
  EXPECT_NE(Indexes("Orders.ADT").find("page size 4096"), std::string::npos);
}

TEST_F(CommandLineRunnerTest, TableHeldByAnotherProgramFailsTheRunWithExitCodeOne) {
  inxbld::testing::Holder holder({"hold", demo_.Path("DB/Contacts.ADT"), "60"});
  ASSERT_EQ(holder.line(), "holding");
  const ProgramResult r = RunRunner();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, "Error in Indexes Rebuild \n");
  EXPECT_NE(r.err.find("Error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Contacts"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Message: Error in Indexes Rebuild \n"), std::string::npos) << r.err;
  EXPECT_FALSE(StopFileExists());
  EXPECT_NE(Log().find("Proc_Name=MainFrm-Bld-Eof\r\nN"), std::string::npos);
  // The run went on with the other tables.
  EXPECT_EQ(Indexes("Leads.ADT").find("OLDNAME"), std::string::npos);
}

TEST_F(CommandLineRunnerTest, MissingEngineFileStopsAtStartUpWithExitCodeTwo) {
  fs::remove(demo_.Path("Program/libadsloc32.so"));
  const ProgramResult r = RunRunner();
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Message: VlrBldInxCli operation stopped.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Missing Files:\nlibadsloc32.so\n"), std::string::npos) << r.err;
  const std::string log = Log();
  EXPECT_NE(log.find("Proc_Name=VlrHlt-0"), std::string::npos) << log;
  EXPECT_EQ(log.find("MainFrm-Bld-Bof"), std::string::npos);
  EXPECT_NE(Indexes("Accounts.ADT").find("OLDNAME"), std::string::npos) << "nothing rebuilt";
}

TEST_F(CommandLineRunnerTest, SystemLockTableThatCannotBeOpenedStopsAtStartUp) {
  // The lock table's open raises: counted as the check failing, its text shown and logged.
  fs::remove(demo_.Path("DB/SysLock.adt"));
  const ProgramResult r = RunRunner();
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_NE(r.err.find("Message: "), std::string::npos);
  EXPECT_NE(r.err.find("SysLock"), std::string::npos) << r.err;
  const std::string log = Log();
  const size_t event = log.find("Proc_Name=VlrHlt-1");
  ASSERT_NE(event, std::string::npos) << log;
  const size_t exception = log.rfind("Exception_Msg=", event);
  ASSERT_NE(exception, std::string::npos);
  EXPECT_NE(log.substr(exception, event - exception).find("SysLock"), std::string::npos) << log;
  EXPECT_EQ(log.find("MainFrm-Bld-Bof"), std::string::npos);
}

TEST_F(CommandLineRunnerTest, UnknownArgumentIsRefused) {
  const ProgramResult r = RunRunner({"--frobnicate"});
  EXPECT_EQ(r.exit_code, 64);  // the usual exit code of a usage error
  EXPECT_NE(r.err.find("Usage:"), std::string::npos);
  EXPECT_FALSE(fs::exists(demo_.Path(std::string("Logs/UserLog_") + kRunner + ".TXT")));
}

TEST_F(CommandLineRunnerTest, ServerInstallationThroughDbserver) {
  inxbld::testing::ServerProcess server(demo_.Path("DB"), demo_.WorkDir());
  ASSERT_NE(server.port(), 0);
  const ProgramResult pointed =
      RunProgram({std::string(INXBLD_BIN_DIR) + "/vlrdemo", demo_.Root(), "--server-port",
                  std::to_string(server.port())},
                 demo_.WorkDir());
  ASSERT_EQ(pointed.exit_code, 0) << pointed.err;

  const ProgramResult r = RunRunner();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Completed Successfully\n");
  const std::string log = Log();
  // Both the main and the exclusive connection went through the server.
  EXPECT_NE(log.find("ConnInfo: 1 "), std::string::npos) << log;
  EXPECT_NE(log.find(" Remote 1 " + demo_.Path("DB") + " DBConnection"), std::string::npos);
  EXPECT_NE(log.find(" Remote 1 " + demo_.Path("DB") + " CONNECTEXCLUSIVE"), std::string::npos);
  EXPECT_EQ(log.find(" Local 1 "), std::string::npos) << log;
  EXPECT_EQ(Indexes("Accounts.ADT").find("OLDNAME"), std::string::npos);
}

}  // namespace
}  // namespace inxbld::shell::testing
