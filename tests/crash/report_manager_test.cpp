/*
 * Tests THEMgr, which chooses a report level from marker files in DBSys and then logs unhandled
 * and handled exceptions and shows messages to match that level. The fixture builds a scratch
 * installation, starts the activity log and a manager for a given module file name, and attaches a
 * recording user interface so shown messages can be counted. Start rebuilds the folders, log and
 * manager whenever a test needs a different module name. TearDown puts back the shared crash
 * options that initialisation can change: handled reporting, freeze detection and the freeze
 * timeout.
 */
#include "crash/report_manager.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "log/event_service.h"
#include "support/test_env.h"
#include "support/temp_dir.h"
#include "uiport/exception.h"
#include "uiport/recording_user_interface.h"

namespace inxbld::crash {
namespace {

using inxbld::testing::ReadWholeFile;

// An exception that adds database fields holding an engine code through DescribeExtra. The manager
// uses that code to decide whether to show a message.
class EngineError : public uiport::Exception {
 public:
  EngineError(std::string message, uint32_t engine_code)
      : Exception(std::move(message), "EADSDatabaseError"), code_(engine_code) {}
  void DescribeExtra(uiport::ExceptionExtra* extra) const override {
    uiport::DatabaseErrorFields f;
    f.engine_code = code_;
    extra->database = f;
  }

 private:
  uint32_t code_;
};

// A scratch installation: <root>/Prog/<module> with DBSys and Logs beside it.
class ReportManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"Prog", "DB", "DBSys"}) {
      std::filesystem::create_directories(dir_.Path(folder));
    }
    Start("VlrBldInx");
  }
  void TearDown() override {
    // The manager is destroyed before the log it writes to is stopped.
    mgr_.reset();
    log::StopActivityLog();
    CurrentCrashOptions().RemoveBehaviour(kReportHandledExceptions);
    CurrentCrashOptions().SetFreezeDetection(false);
    CurrentCrashOptions().SetFreezeTimeoutSeconds(kDefaultFreezeTimeoutSeconds);
  }
  void Start(const std::string& module_file) {
    mgr_.reset();
    log::StopActivityLog();
    env_.SetModuleFileName(dir_.Path("Prog/" + module_file));
    env_.SetExecutableFileName(dir_.Path("Prog/VlrBldInx"));
    folders_ = std::make_unique<install::InstallationFolders>(env_);
    log::StartActivityLog("VlrBldInx", *folders_, screen_);
    mgr_ = std::make_unique<THEMgr>(*folders_);
    mgr_->SetUserInterface(&ui_);
  }
  void Marker(const std::string& name, const std::string& content = "") {
    dir_.WriteFile("DBSys/" + name, content);
  }
  std::string Log() const { return ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx.TXT")); }

  static ExceptionReportRecord Record(const std::exception* e) {
    ExceptionReportRecord r;
    r.exception = e;
    r.type_name = "EChildFailure";
    r.call_stack = {{"A.cpp", 10, "f"}, {"", 0, "libc"}, {"B.cpp", 20, "main"}};
    r.thread_id = 77;
    r.report_text = "REPORT TEXT";
    r.may_show_user_interface = true;
    return r;
  }

  platform::TestEnv env_;
  inxbld::testing::TempDir dir_;
  uiport::FormRegistry screen_;
  uiport::RecordingUserInterface ui_;
  std::unique_ptr<install::InstallationFolders> folders_;
  std::unique_ptr<THEMgr> mgr_;
};

TEST_F(ReportManagerTest, MarkerPathsAreInDBSysWithTheModuleName) {
  mgr_->ReportLevel();
  // The general markers are named by level alone, and each module marker adds "_" and the module
  // file name.
  EXPECT_EQ(mgr_->Level2MarkerPath(), dir_.Path("DBSys/UserLog_VeloraSystem2.TXT"));
  EXPECT_EQ(mgr_->Level3MarkerPath(), dir_.Path("DBSys/UserLog_VeloraSystem3.TXT"));
  EXPECT_EQ(mgr_->Level2ModuleMarkerPath(), dir_.Path("DBSys/UserLog_VeloraSystem2_VlrBldInx.TXT"));
  EXPECT_EQ(mgr_->Level3ModuleMarkerPath(), dir_.Path("DBSys/UserLog_VeloraSystem3_VlrBldInx.TXT"));
}

TEST_F(ReportManagerTest, ReportLevelFromMarkerFiles) {
  struct Case {
    std::vector<std::string> markers;
    int level;
  };
  // Marker names match regardless of letter case. A module marker counts only when it names this
  // module, and the highest matching level wins. A level-3 marker of another tool therefore leaves
  // a general level-2 marker at 2.
  const std::vector<Case> cases = {
      {{}, 1},
      {{"UserLog_VeloraSystem2.TXT"}, 2},
      {{"UserLog_VeloraSystem2_VlrBldInx.TXT"}, 2},
      {{"UserLog_VeloraSystem2_OtherTool.TXT"}, 1},
      {{"userlog_velorasystem2.txt"}, 2},
      {{"UserLog_VeloraSystem3.TXT"}, 3},
      {{"UserLog_VeloraSystem2.TXT", "UserLog_VeloraSystem3_VlrBldInx.TXT"}, 3},
      {{"UserLog_VeloraSystem3_OtherTool.TXT", "UserLog_VeloraSystem2.TXT"}, 2},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_.Path("DBSys"));
    std::filesystem::create_directories(dir_.Path("DBSys"));
    for (const std::string& m : c.markers) Marker(m);
    EXPECT_EQ(mgr_->ReportLevel(), c.level) << ::testing::PrintToString(c.markers);
  }
  // A folder of a marker's name is no marker.
  std::filesystem::remove_all(dir_.Path("DBSys"));
  // Only a regular file counts as a marker, so a directory with the level-3 name still leaves
  // level 1.
  std::filesystem::create_directories(dir_.Path("DBSys/UserLog_VeloraSystem3.TXT"));
  EXPECT_EQ(mgr_->ReportLevel(), 1);
}

TEST_F(ReportManagerTest, FreezeTimeoutFromTheLevel3Settings) {
  struct Case {
    const char* content;  // nullptr: no file
    uint32_t seconds;
  };
  // Only FreezeTimeout in the GEN section is read, with section and key matched regardless of case
  // and spaces around the key and value trimmed. Every other case gives the default of 120
  // seconds: no file, an empty file, the wrong section or key, text, a trailing suffix, zero, a
  // negative number, a value too big to fit, or bytes that are not an ini file.
  const Case cases[] = {
      {nullptr, 120},
      {"", 120},
      {"[GEN]\r\nFreezeTimeout=30\r\n", 30},
      {"[gen]\r\n freezetimeout = 45 \r\n", 45},
      {"[GEN]\r\nOther=30\r\n", 120},
      {"[OTHER]\r\nFreezeTimeout=30\r\n", 120},
      {"[GEN]\r\nFreezeTimeout=abc\r\n", 120},
      {"[GEN]\r\nFreezeTimeout=30s\r\n", 120},
      {"[GEN]\r\nFreezeTimeout=0\r\n", 120},
      {"[GEN]\r\nFreezeTimeout=-5\r\n", 120},
      {"[GEN]\r\nFreezeTimeout=99999999999\r\n", 120},
      {"\x01\x02 not an ini file at all", 120},
  };
  const std::string path = dir_.Path("DBSys/settings.txt");
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    if (c.content != nullptr) dir_.WriteFile("DBSys/settings.txt", c.content);
    EXPECT_EQ(FreezeTimeoutFromSettings(env_, path), c.seconds)
        << (c.content ? c.content : "(none)");
  }
}

TEST_F(ReportManagerTest, InitWithoutMarkersHooksOnlyUnhandledAndWritesNothing) {
  // Given null, the manager creates and owns its own component. At level 1 only the unhandled
  // handler is set, handled reporting and freeze detection stay off, and nothing is logged.
  mgr_->InitEurekaLog(nullptr);
  ASSERT_NE(mgr_->OwnedComponent(), nullptr);
  EXPECT_TRUE(mgr_->OwnedComponent()->OnExceptionNotify());
  EXPECT_FALSE(mgr_->OwnedComponent()->OnHandledExceptionNotify());
  EXPECT_EQ(CurrentCrashOptions().Behaviour() & kReportHandledExceptions, 0u);
  EXPECT_FALSE(CurrentCrashOptions().FreezeDetection());
  EXPECT_EQ(Log(), "");
}

TEST_F(ReportManagerTest, InitAtLevel2ForThisToolOnly) {
  Marker("UserLog_VeloraSystem2_VlrBldInx.TXT");
  CrashReporter component;
  // A component passed in is used but not owned, so OwnedComponent stays null. The module's
  // level-2 marker causes the init event to be logged with the level.
  mgr_->InitEurekaLog(&component);
  EXPECT_EQ(mgr_->OwnedComponent(), nullptr);
  EXPECT_TRUE(component.OnExceptionNotify());
  EXPECT_FALSE(component.OnHandledExceptionNotify());
  EXPECT_NE(Log().find("Proc_Name=***** InitEurekaLog ***** \r\n2\r\n"), std::string::npos);
  mgr_.reset();  // a given component loses the manager's handlers
  EXPECT_FALSE(component.OnExceptionNotify());
}

TEST_F(ReportManagerTest, InitAtLevel3ReadsTheTimeOutAndReportsHandledExceptions) {
  Marker("UserLog_VeloraSystem3.TXT", "[GEN]\r\nFreezeTimeout=1000\r\n");
  Marker("UserLog_VeloraSystem3_VlrBldInx.TXT", "[GEN]\r\nFreezeTimeout=30\r\n");  // wins
  // Both level-3 markers carry settings text, and the timeout comes from the module marker: 30,
  // not 1000. Level 3 also switches on handled reporting and freeze detection.
  mgr_->InitEurekaLog(nullptr);
  EXPECT_TRUE(mgr_->OwnedComponent()->OnHandledExceptionNotify());
  EXPECT_NE(CurrentCrashOptions().Behaviour() & kReportHandledExceptions, 0u);
  EXPECT_TRUE(CurrentCrashOptions().FreezeDetection());
  EXPECT_EQ(CurrentCrashOptions().FreezeTimeoutSeconds(), 30u);
  EXPECT_NE(Log().find("Proc_Name=***** InitEurekaLog ***** \r\n3\r\n"), std::string::npos);
}

TEST_F(ReportManagerTest, UnhandledAtLevel1LogsTheCallStackAndShowsTheMessage) {
  const uiport::Exception e("it broke");
  bool handled = false;
  // At level 1 the entry holds the class, the message, "GenUnHndExp 1", the frames that have a
  // file as "file - line", and the thread id, followed by the Forms_E section. One information
  // message carrying the exception text is shown.
  mgr_->UnhandledExceptionNotify(Record(&e), handled);
  EXPECT_TRUE(handled);
  const std::string log = Log();
  EXPECT_NE(log.find("Exception_Class=Exception "), std::string::npos);
  EXPECT_NE(log.find("Exception_Msg=it broke\r\nProc_Name=GenUnHndExp 1\r\n"
                     "\r\n\r\nA.cpp - 10\r\nB.cpp - 20\r\n\r\nExceptionThreadID: 77\r\n\r\n\r\n"
                     "Forms_E="),
            std::string::npos)
      << log;
  ASSERT_EQ(ui_.Count(uiport::UiEvent::Kind::kInformationMessage), 1u);
  EXPECT_NE(ui_.Texts(uiport::UiEvent::Kind::kInformationMessage)[0].find("it broke"),
            std::string::npos);
}

TEST_F(ReportManagerTest, WhenTheUserMessageIsLeftOut) {
  // Engine code 5041 is logged but never shown to the user.
  const EngineError locked("table locked", 5041);
  const uiport::Exception e("x");
  ExceptionReportRecord off_thread = Record(&e);
  // A record that may not show a user interface is logged with no message shown.
  off_thread.may_show_user_interface = false;
  bool handled = false;
  mgr_->UnhandledExceptionNotify(Record(&locked), handled);  // code 5041: logged, not shown
  mgr_->UnhandledExceptionNotify(Record(nullptr), handled);  // no exception object
  mgr_->UnhandledExceptionNotify(off_thread, handled);
  EXPECT_EQ(ui_.Events().size(), 0u);
  EXPECT_NE(Log().find("Exception_Msg=table locked"), std::string::npos);

  Start("libVlrBldInx.so");  // the running module is a shared library
  // With a shared library as the running module no message is shown, yet the level-1 event is
  // still logged.
  mgr_->UnhandledExceptionNotify(Record(&e), handled);
  EXPECT_EQ(ui_.Events().size(), 0u);
  EXPECT_NE(Log().find("Proc_Name=GenUnHndExp 1"), std::string::npos);
}

TEST_F(ReportManagerTest, HandledExceptionsAreLoggedAtLevel3OnlyAndNeverShown) {
  const uiport::Exception e("caught");
  bool handled = false;
  // At levels 1 and 2, handled exceptions are marked handled but nothing is written.
  mgr_->HandledExceptionNotify(Record(&e), handled);
  Marker("UserLog_VeloraSystem2.TXT");
  mgr_->HandledExceptionNotify(Record(&e), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Log(), "");

  Marker("UserLog_VeloraSystem3.TXT");  // the level is looked at for every notification
  ExceptionReportRecord r = Record(&e);
  // The OS exception code appears in the log as the Win32ExceptionRecord line.
  r.os_exception_code = 11;
  mgr_->HandledExceptionNotify(r, handled);
  // Level 3 logs the engine's report_text where level 1 would list the formatted frames.
  EXPECT_NE(Log().find("Proc_Name=GenHndExp 3\r\n\r\nREPORT TEXT\r\n\r\nExceptionThreadID: 77\r\n"
                       "Win32ExceptionRecord: 11\r\n\r\n\r\n"),
            std::string::npos)
      << Log();
  EXPECT_EQ(ui_.Events().size(), 0u);
}

TEST_F(ReportManagerTest, UnhandledAtLevel2LogsTheEnginesReport) {
  Marker("UserLog_VeloraSystem2.TXT");
  const uiport::Exception e("x");
  bool handled = false;
  mgr_->UnhandledExceptionNotify(Record(&e), handled);
  // An unhandled exception at level 2 also logs the engine's report_text instead of the frames.
  EXPECT_NE(Log().find("Proc_Name=GenUnHndExp 2\r\n\r\nREPORT TEXT\r\n"), std::string::npos);
}

TEST(FormatCallStackTest, OneLinePerEntryWithAFileOrALine) {
  EXPECT_EQ(FormatCallStack(nullptr), "");
  const CallStack stack = {
      {"U", 1234, "f"}, {"", 0, "no debug information"}, {"", 7, ""}, {"V", 0, ""}};
  // An entry with neither a file nor a line is dropped. "" with 7 keeps " - 7" and "V" with 0
  // keeps "V - 0". Each kept line is preceded by CRLF, so the text begins with one, and a null
  // stack gives "".
  EXPECT_EQ(FormatCallStack(&stack), "\r\nU - 1234\r\n - 7\r\nV - 0");
}

}  // namespace
}  // namespace inxbld::crash
