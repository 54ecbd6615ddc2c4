/*
 * Tests WriteLastExceptionStack2Log, which appends an event to the activity log with the call
 * stack recorded when an exception was thrown. The fixture points the module and executable at a
 * temporary Prog folder and starts the activity log there. Log reads back the log file, and Here
 * builds the "file - line" form the log uses for one frame. The checks of file and line run on
 * POSIX only.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "crash/report_manager.h"
#include "crash/throw_ledger.h"
#include "log/event_service.h"
#include "support/test_env.h"
#include "support/temp_dir.h"
#include "uiport/exception.h"
#include "uiport/form_registry.h"

namespace inxbld::crash {
namespace {

class LastExceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.Path("Prog"));
    env_.SetModuleFileName(dir_.Path("Prog/VlrBldInx"));
    env_.SetExecutableFileName(dir_.Path("Prog/VlrBldInx"));
    folders_ = std::make_unique<install::InstallationFolders>(env_);
    log::StartActivityLog("VlrBldInx", *folders_, screen_);
  }
  void TearDown() override { log::StopActivityLog(); }
  std::string Log() const {
    return inxbld::testing::ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx.TXT"));
  }
  // For example, Here(42) gives "last_exception_test.cpp - 42".
  static std::string Here(int line) { return "last_exception_test.cpp - " + std::to_string(line); }

  platform::TestEnv env_;
  inxbld::testing::TempDir dir_;
  uiport::FormRegistry screen_;
  std::unique_ptr<install::InstallationFolders> folders_;
};

// noinline keeps the throw in a frame of its own, and *line is set on the throw's own line so the
// logged frame can be matched.
[[gnu::noinline, maybe_unused]] void Fail(int* line) {
  *line = __LINE__; throw uiport::Exception("lost the table", "EDatabaseGone");
}

#ifndef _WIN32  // POSIX only: frames with file and line (Windows reports module+offset)
TEST_F(LastExceptionTest, CaughtExceptionIsLoggedWithTheStackOfItsThrow) {
  int line = 0;
  try {
    Fail(&line);
  } catch (const std::exception& e) {
    try {
      // A later throw is caught on the same thread before the report is written. The expected
      // entry still carries Fail's message and throw line, not the stack of this later throw.
      throw std::runtime_error("swallowed while reporting");  // a later throw on this thread
    } catch (...) {
    }
    log::HandleEvent(nullptr, "AddIndexes-ERR", e.what(), &e);
    WriteLastExceptionStack2Log("AddIndexes-1.1-ERR");
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Exception_Msg=lost the table\r\n"
                     "Proc_Name=AddIndexes-1.1-ERR\r\n\r\n" +
                     Here(line) + "\r\n"),
            std::string::npos)
      << log;
}
#endif

#ifndef _WIN32  // POSIX only: frames with file and line (Windows reports module+offset)
TEST_F(LastExceptionTest, ThrowsOfTheRuntimeItselfAreRecorded) {
  std::vector<int> empty;
  int line = 0;
  try {
    line = __LINE__; (void)empty.at(3);
  } catch (const std::out_of_range&) {
    WriteLastExceptionStack2Log("Runtime-ERR");
  }
  // The runtime's inlined range check comes first, then the line that called it.
  const std::string log = Log();
  const size_t event = log.find("Proc_Name=Runtime-ERR\r\n\r\n");
  ASSERT_NE(event, std::string::npos) << log;
  // The search starts at the event, so an earlier entry cannot match. The frame must also come
  // before "Forms_E=", which follows the stack.
  const size_t ours = log.find("\r\n" + Here(line) + "\r\n", event);
  EXPECT_NE(ours, std::string::npos) << log;
  EXPECT_LT(ours, log.find("Forms_E=", event));
}
#endif

TEST_F(LastExceptionTest, ThrownDescribableObjectBecomesTheSender) {
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  try {
    // A Form pointer is thrown instead of an exception object. The log then names the form's class
    // and name as the sender and has no Exception_Class line.
    throw &form;
  } catch (...) {
    WriteLastExceptionStack2Log("Odd-ERR");
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Sender_Class=TForm1\r\nSender_Name=Form1\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Exception_Class"), std::string::npos);
}

TEST_F(LastExceptionTest, WithoutAnyExceptionTheEventHasNoDetail) {
  // With the ledger empty there is no last throw, so the event is written with no exception
  // detail.
  ThrowLedger::Clear();
  WriteLastExceptionStack2Log("Nothing-ERR");
  const std::string log = Log();
  EXPECT_NE(log.find("Proc_Name=Nothing-ERR\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Exception_Class"), std::string::npos);
  // The log must end with the procedure name line; 13 is the length of "Nothing-ERR\r\n".
  EXPECT_EQ(log.substr(log.size() - 13), "Nothing-ERR\r\n");
}

}  // namespace
}  // namespace inxbld::crash
