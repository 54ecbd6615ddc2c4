/*
 * Tests the process-wide activity-log service and the free functions that write through it. Before
 * StartActivityLog these functions do nothing and keep nothing. StopActivityLog removes both the
 * service and its application-exception handler.
 */
#include "log/event_service.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "log/log_fixture.h"

namespace inxbld::log {
namespace {

class EventServiceTest : public ::testing::Test, public testing::LogFixture {
 protected:
  void SetUp() override { folders_ = std::make_unique<install::InstallationFolders>(env_); }
  // Stopping here keeps a running service from leaking into the next test, and a second stop,
  // after a test already stopped it, must do nothing.
  void TearDown() override { StopActivityLog(); }
};

// Without a service the free operations write nothing, start nothing and keep nothing for a
// service started later.
TEST_F(EventServiceTest, WithoutServiceNothingIsWrittenOrKept) {
  ASSERT_FALSE(ActivityLogStarted());
  uiport::Exception e("boom");
  HandleEvent(nullptr, "X-ERR", "detail", &e);
  LogEvent("X-TAG", "Y-DETAIL");
  LogText("abc-text");
  LogTimedText("timed-text");
  ApplicationExceptionHandler(nullptr, e);
  EXPECT_FALSE(ActivityLogStarted());
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("Logs")));

  StartActivityLog("VlrBldInx", *folders_, screen_);
  LogText("first after start");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("first after start"), std::string::npos) << log;
  for (const char* earlier : {"X-ERR", "boom", "X-TAG", "Y-DETAIL", "abc-text", "timed-text"})
    EXPECT_EQ(log.find(earlier), std::string::npos) << earlier << " in " << log;
}

TEST_F(EventServiceTest, FreeOperationsWriteThroughTheService) {
  StartActivityLog("VlrBldInx", *folders_, screen_);
  LogText("abc");
  LogTimedText("def");
  LogEvent("MainFrm-Bld-Bof", "Y");
  const std::string log = ReadLog();
  // rfind at position 0 checks a prefix: the plain text comes first, then the timed text after the
  // fixed clock and " - ", then a blank line opens the bracketed event header.
  EXPECT_EQ(log.rfind("abc\r\n08/12/2026 21:15:00:123 - def\r\n\r\n[08/12/2026 21:15:00:123", 0),
            0u);
  EXPECT_NE(log.find("Proc_Name=MainFrm-Bld-Bof\r\nY\r\n"), std::string::npos);

  StopActivityLog();
  LogText("after stop");
  // The file stays byte-for-byte unchanged, so writes after the stop are dropped rather than kept.
  EXPECT_EQ(ReadLog(), log);
}

TEST_F(EventServiceTest, LaterStartOnlyRenamesTheLog) {
  StartActivityLog("VlrBldInx", *folders_, screen_);
  LogEvent("A", "");
  // A second start under another name keeps the running service and only moves its output to
  // UserLog_Other.TXT.
  StartActivityLog("Other", *folders_, screen_);
  LogEvent("B", "");
  const std::string other = inxbld::testing::ReadWholeFile(dir_.Path("Logs/UserLog_Other.TXT"));
  // Same service: no second system header, same run.
  EXPECT_EQ(other.find("FirstWrite"), std::string::npos);
  EXPECT_NE(other.find("Proc_Name=B"), std::string::npos);
}

TEST_F(EventServiceTest, ApplicationExceptionsAreLoggedThroughTheInstalledHandler) {
  uiport::Exception e("not handled");
  HandleApplicationException(nullptr, e);  // no handler yet: nothing happens
  StartActivityLog("VlrBldInx", *folders_, screen_);
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  HandleApplicationException(&form, e);
  const std::string log = ReadLog();
  EXPECT_NE(log.find("Sender_Class=TForm1\r\n"), std::string::npos);
  EXPECT_NE(log.find("Exception_Msg=not handled\r\n"), std::string::npos);
  // An application-exception record has sender and message lines but no Proc_Name line, which
  // LogEvent records do have.
  EXPECT_EQ(log.find("Proc_Name"), std::string::npos);

  StopActivityLog();
  HandleApplicationException(&form, e);  // the handler went with the service
  EXPECT_EQ(ReadLog(), log);
}

TEST_F(EventServiceTest, StartWithoutInstallationDoesNothing) {
  // Installation state is process-wide, so the path with no installation cannot be observed once
  // another test has started one.
  if (install::InstallationStarted()) GTEST_SKIP() << "installation started elsewhere";
  StartActivityLog("VlrBldInx");
  EXPECT_FALSE(ActivityLogStarted());
}

}  // namespace
}  // namespace inxbld::log
