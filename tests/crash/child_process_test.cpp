// Runs crash_child in a scratch installation and reads back the activity log it wrote: what an
// exception that nobody catches, a handled one at each report level, a fatal signal and a hang
// of the main thread leave in the log.
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

// posix_spawn takes the environment explicitly; passing environ gives the child the test process's
// own environment.
extern char** environ;

namespace inxbld::crash {
namespace {

using inxbld::testing::ReadWholeFile;

// The line of crash_child_thrower.cpp that throws.
int ThrowSiteLine() {
  // Reads the file at CRASH_THROWER_SOURCE and returns the 1-based number of the first line marked
  // THROW-SITE, or -1 when the file cannot be read or has no marker. Expected stacks therefore
  // follow edits to that file.
  std::ifstream in(CRASH_THROWER_SOURCE);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.find("// THROW-SITE") != std::string::npos) return n;
  }
  return -1;
}

// Outcome of one child run: exited and exit_code describe a normal exit, signal a kill by a
// signal; the defaults stay when spawning or waiting fails.
struct ChildResult {
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
};

class CrashChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child's installation needs Prog, DB and DBSys under its root; Logs is not created here.
    for (const char* folder : {"Prog", "DB", "DBSys"}) {
      std::filesystem::create_directories(dir_.Path(folder));
    }
  }

  ChildResult Run(const std::string& mode) {
    std::string path = CRASH_CHILD_PATH;
    std::string root = dir_.path();
    // argv needs char* entries, so path and root are local copies with writable data(). mode's
    // buffer is cast, since posix_spawn does not write to argv.
    char* argv[] = {path.data(), const_cast<char*>(mode.c_str()), root.data(), nullptr};
    pid_t pid = 0;
    ChildResult result;
    // A failed spawn or wait returns the default result, which fails each test's exit or signal
    // expectation.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return result;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return result;
    result.exited = WIFEXITED(status);
    if (result.exited) result.exit_code = WEXITSTATUS(status);
    // WTERMSIG is read only for a signalled child; a child ended by SIGABRT or SIGSEGV leaves
    // exited false.
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
  }

  std::string Log() const { return ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx.TXT")); }
  std::string Shown() const { return ReadWholeFile(dir_.Path("shown.txt")); }
  // Marker files go into DBSys; the cases below use their names and content to select the report
  // level and options.
  void Marker(const std::string& name, const std::string& content = "") {
    dir_.WriteFile("DBSys/" + name, content);
  }
  std::string ThrowSite() const {
    // The expected stack entry for the throw site, written as "file - line".
    return "crash_child_thrower.cpp - " + std::to_string(ThrowSiteLine());
  }

  inxbld::testing::TempDir dir_;
};

TEST_F(CrashChildTest, UncaughtExceptionIsLoggedWithTheStackOfItsThrowAndShown) {
  // Fails early when the marker line is missing, since the expected stack text would then be
  // meaningless.
  ASSERT_GT(ThrowSiteLine(), 0);
  const ChildResult r = Run("unhandled");
  // An exception nobody catches ends the child by SIGABRT rather than with an exit code.
  EXPECT_EQ(r.signal, SIGABRT);
  const std::string log = Log();
  // Level 1: no start event; the detail is the call stack, the throwing line first.
  EXPECT_EQ(log.find("InitEurekaLog"), std::string::npos);
  EXPECT_NE(log.find("Exception_Class=EChildFailure "), std::string::npos) << log;
  EXPECT_NE(log.find("Exception_Msg=nobody catches this\r\n"), std::string::npos);
  // After the procedure line come two empty lines, then the stack, whose first entry is the
  // throwing line.
  EXPECT_NE(log.find("Proc_Name=GenUnHndExp 1\r\n\r\n\r\n" + ThrowSite() + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\r\nExceptionThreadID: "), std::string::npos);
  EXPECT_NE(log.find("crash_child.cpp - "), std::string::npos);  // the caller follows
  EXPECT_NE(Shown().find("information:Ooopppsss"), std::string::npos);
  EXPECT_NE(Shown().find("nobody catches this"), std::string::npos);
}

TEST_F(CrashChildTest, HandledExceptionAtLevelsOneTwoAndThree) {
  struct Case {
    const char* marker;  // "" for none
    const char* start_event;
    bool handled_reported;
  };
  // Each case gets a fresh DBSys with at most one marker. No marker gives no start event, and a
  // level-2 marker for this module gives the level-2 start event. A level-2 marker for another
  // tool gives none. A level-3 marker gives the level-3 start event and a report of the handled
  // exception.
  const Case cases[] = {
      {"", nullptr, false},
      {"UserLog_VeloraSystem2_VlrBldInx.TXT", "Proc_Name=***** InitEurekaLog ***** \r\n2\r\n",
       false},
      {"UserLog_VeloraSystem2_OtherTool.TXT", nullptr, false},
      {"UserLog_VeloraSystem3.TXT", "Proc_Name=***** InitEurekaLog ***** \r\n3\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    // Logs and DBSys are wiped so that each case starts with no earlier log and only its own
    // marker.
    std::filesystem::remove_all(dir_.Path("Logs"));
    std::filesystem::remove_all(dir_.Path("DBSys"));
    std::filesystem::create_directories(dir_.Path("DBSys"));
    if (*c.marker != '\0') Marker(c.marker);
    const ChildResult r = Run("handled");
    EXPECT_TRUE(r.exited && r.exit_code == 0);
    const std::string log = Log();
    if (c.start_event != nullptr) {
      EXPECT_NE(log.find(c.start_event), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("InitEurekaLog"), std::string::npos);
    }
    // Only the level-3 case adds the GenHndExp 3 report for the caught exception.
    EXPECT_EQ(log.find("GenHndExp 3") != std::string::npos, c.handled_reported) << log;
    // The caught exception's stack names the throw, not the catch.
    EXPECT_NE(log.find("Proc_Name=Child-1.1-ERR\r\n\r\n" + ThrowSite() + "\r\n"),
              std::string::npos)
        << log;
    // Handled exceptions show nothing to the user at any level.
    EXPECT_EQ(Shown(), "");
  }
}

TEST_F(CrashChildTest, HangOfTheMainThreadIsReportedAfterTheTimeOut) {
  // A level-3 marker for this module with FreezeTimeout=1, so the child's 2.5 s pause in hang mode
  // must be reported as a hang.
  Marker("UserLog_VeloraSystem3_VlrBldInx.TXT", "[GEN]\r\nFreezeTimeout=1\r\n");
  const ChildResult r = Run("hang");
  EXPECT_TRUE(r.exited && r.exit_code == 0);
  const std::string log = Log();
  const size_t at = log.find("Exception_Class=EFrozenApplication ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("Proc_Name=GenUnHndExp 3\r\n", at), std::string::npos);
  // Searching from one past the first report would find any second EFrozenApplication entry, so
  // the hang must be reported exactly once.
  EXPECT_EQ(log.find("Exception_Class=EFrozenApplication", at + 1), std::string::npos);  // once
  EXPECT_NE(log.find("Exception: EFrozenApplication", at), std::string::npos);  // level-3 report
  // The stack is the main thread's, stuck in its pause in main().
  EXPECT_NE(log.find("  crash_child.cpp:", at), std::string::npos) << log;
  EXPECT_EQ(Shown(), "");  // never shown from the watchdog's thread
}

TEST_F(CrashChildTest, FatalSignalIsLoggedAndEndsTheProcessWithIt) {
  const ChildResult r = Run("segv");
  // The child must end by SIGSEGV after writing the log, not by a normal exit.
  EXPECT_EQ(r.signal, SIGSEGV);
  const std::string log = Log();
  EXPECT_NE(log.find("Exception_Class=EAccessViolation "), std::string::npos) << log;
  EXPECT_NE(log.find("Proc_Name=GenUnHndExp 1\r\n\r\n\r\ncrash_child.cpp - "), std::string::npos)
      << log;
  EXPECT_NE(log.find("Win32ExceptionRecord: 11\r\n"), std::string::npos);
}

TEST_F(CrashChildTest, UncaughtExceptionOnAnotherThreadIsLoggedButNotShown) {
  const ChildResult r = Run("thread");
  // An exception that escapes a second thread also aborts the whole process.
  EXPECT_EQ(r.signal, SIGABRT);
  const std::string log = Log();
  EXPECT_NE(log.find("Exception_Msg=worker fails\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Proc_Name=GenUnHndExp 1\r\n\r\n\r\n" + ThrowSite() + "\r\n"),
            std::string::npos);
  // Nothing is shown to the user for an exception raised on a thread other than the main one.
  EXPECT_EQ(Shown(), "");
}

}  // namespace
}  // namespace inxbld::crash
