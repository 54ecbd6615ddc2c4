// The process's start-up and run in-process, against a demo installation, with a recording
// user interface: the outcome is shown while the stop signal stands, and an exception that
// escapes the run still tells the user that the run failed.
#include "shell/rebuild_process.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/test_env.h"
#include "shell/demo_installation.h"
#include "uiport/recording_user_interface.h"

namespace inxbld::shell::testing {
namespace {

namespace fs = std::filesystem;
using uiport::UiEvent;

// Each test builds a fresh demo installation and a RebuildProcess wired to a recording user
// interface, so the shown texts, progress windows and log lines can be checked after the run.
class RebuildProcessTest : public ::testing::Test {
 protected:
  // Both file names point into the demo's program folder, so the process runs as if started from
  // there, and its log is the one Log() reads from the demo's Logs folder.
  RebuildProcessTest() {
    env_.SetExecutableFileName(demo_.Path("Program/VlrBldInx"));
    env_.SetModuleFileName(demo_.Path("Program/VlrBldInx"));
  }
  bool StopFileExists() const { return fs::exists(demo_.Path("DBSys/VeloraStop.INI")); }
  std::string Log() const { return demo_.Log("VlrBldInx"); }

  DemoInstallation demo_;
  platform::TestEnv env_;
  uiport::RecordingUserInterface ui_;
  uiport::FormRegistry screen_;
  ProcessOptions options_{.install_crash_engine = false};
};

TEST_F(RebuildProcessTest, OutcomeIsShownWhileTheStopSignalStands) {
  std::vector<bool> stop_file_at_message;
  // Records, at each plain message, whether the stop file is on disk. The expected {true} proves
  // the outcome box came up before the file was withdrawn.
  ui_.on_event = [&](const UiEvent& e) {
    if (e.kind == UiEvent::Kind::kPlainMessage) stop_file_at_message.push_back(StopFileExists());
  };
  std::vector<bool> enabled;
  {
    // The process lives in a block, so it is destroyed before the log and the progress windows are
    // checked.
    RebuildProcess process(env_, ui_, screen_, options_);
    process.Start(nullptr);
    ASSERT_TRUE(process.RunStartupChecks()) << Log();
    EXPECT_TRUE(process.RunRebuild([&](bool e) { enabled.push_back(e); }));
  }
  EXPECT_EQ(ui_.Texts(UiEvent::Kind::kPlainMessage),
            std::vector<std::string>{"Completed Successfully"});
  EXPECT_EQ(stop_file_at_message, std::vector<bool>{true});
  EXPECT_FALSE(StopFileExists());
  // The window is disabled once before the run and enabled once after it, in that order.
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  EXPECT_TRUE(ui_.Texts(UiEvent::Kind::kErrorMessage).empty());
  EXPECT_EQ(ui_.ProgressWindows().size(), 1u);
  EXPECT_TRUE(ui_.ProgressWindows()[0]->freed);
  EXPECT_NE(Log().find("Proc_Name=MainFrm-Bld-Eof\r\nY"), std::string::npos);
}

TEST_F(RebuildProcessTest, ExceptionEscapingTheRunShowsTheFailure) {
  std::vector<bool> enabled;
  // Starts as true, so the false check proves that RunRebuild's own return was stored.
  bool result = true;
  {
    RebuildProcess process(env_, ui_, screen_, options_);
    process.Start(nullptr);
    ASSERT_TRUE(process.RunStartupChecks()) << Log();
    // The callback throws on the disable call only. The enable call still arrives, the stop file
    // is still withdrawn and the failure text is shown, so an exception inside the run leaves
    // neither the window off nor the signal standing.
    result = process.RunRebuild([&](bool e) {
      enabled.push_back(e);
      if (!e) throw std::runtime_error("the window refused to be disabled");
    });
  }
  EXPECT_FALSE(result);
  EXPECT_EQ(ui_.Texts(UiEvent::Kind::kPlainMessage),
            std::vector<std::string>{"Error in Indexes Rebuild "});
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  EXPECT_FALSE(StopFileExists());
  const std::string log = Log();
  // The exception text is searched backwards from the event, because its line is written before
  // the event record it belongs to.
  const size_t event = log.find("Proc_Name=.\r\n");
  ASSERT_NE(event, std::string::npos) << log;
  EXPECT_NE(log.rfind("Exception_Msg=the window refused to be disabled", event),
            std::string::npos);
  EXPECT_NE(log.find("Proc_Name=MainFrm-Bld-Eof\r\nN"), std::string::npos);
}

}  // namespace
}  // namespace inxbld::shell::testing
