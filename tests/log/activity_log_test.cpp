/*
 * Tests for the activity log service that LogFixture provides. Each test builds records of type
 * TDatHERecType through Event or Text, passes them to WriteEventRecord, and compares the whole log
 * file with the exact expected bytes. The fixture's test Env supplies a fixed clock, locale,
 * thread ids, last error and injected file faults. screen_ supplies the forms and data modules
 * that the exception lines describe. Later tests cover rotation of a full log, fallback to the
 * module folder when the Logs file cannot be opened, per-thread file names, and records written
 * from two threads.
 */
#include "log/activity_log.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "log/log_fixture.h"

namespace inxbld::log {
namespace {

using testing::At;
using testing::TestDatabaseError;
using testing::TestQuery;

// The bracketed header line written at the start of each event, as built from the fixture's fixed
// clock and environment.
const std::string kHeader =
    "[08/12/2026 21:15:00:123 v2.0.18000.0  ** 08122026_211500_4660_123456  ]\r\n";

class ActivityLogTest : public ::testing::Test, public testing::LogFixture {
 public:
  // An event record carries a time, a tag, detail text, and an optional exception and sender. Text
  // lines are built by Text instead.
  void Event(const std::string& tag, const std::string& detail,
             const std::exception* e = nullptr, const uiport::Describable* sender = nullptr) {
    TDatHERecType r;
    r.time = env_.Now();
    r.tag = tag;
    r.detail = detail;
    r.exception = e;
    r.sender = sender;
    service_->WriteEventRecord(r);
  }
  void Text(const std::string& text, bool blank_after = false, bool with_time = false,
            bool with_header = false, bool no_line_end = false) {
    TDatHERecType r;
    // A text line carries a time only when it is printed with a time or a header. Otherwise it is
    // 0.
    r.time = with_time || with_header ? env_.Now() : 0;
    r.tag = text;
    r.text_line = true;
    r.blank_after = blank_after;
    r.with_time = with_time;
    r.with_header = with_header;
    r.no_line_end = no_line_end;
    service_->WriteEventRecord(r);
  }
  // The system header written once, after the first event's header line. It lists environment
  // facts from the fixture, the module and executable paths, the DB folder and the locale formats.
  std::string SystemHeader() {
    return " FirstWrite 08122026_211500 OS:2 10 0 19045 SP1  alice PC1 \r\n\r\n"
           "TC: 1 2:3:4(5) 93784005\r\n" +
           ModulePath() + "\r\n" + env_.ExecutableFileName() + "\r\n" + dir_.Path("DB") +
           "\r\n\r\nSys Vlr \r\n dddd, d MMMM yyyy\r\n dd/MM/yyyy\r\n HH:mm:ss\r\n HH:mm\r\n"
           " AM\r\n PM\r\n /\r\n :\r\n ,\r\n .";
  }
};

TEST_F(ActivityLogTest, FirstEventWritesHeaderAndSystemHeaderTheSecondOnlyItsHeader) {
  Service();
  Event("MainFrm-Bld-Bof", "Y");
  const std::string first =
      kHeader + "\r\n" + SystemHeader() + "\r\n\r\n" + "Proc_Name=MainFrm-Bld-Bof\r\nY\r\n";
  EXPECT_EQ(ReadLog(), first);

  // The clock moves forward only by seconds and milliseconds, and the second header shows those
  // new values. The run id keeps its original value.
  env_.SetNow(At(2026, 12, 8, 21, 15, 1, 5));
  Event("MainFrm-Bld-Eof", "Y");
  EXPECT_EQ(ReadLog(), first + "\r\n" +
                           "[08/12/2026 21:15:01:005 v2.0.18000.0  ** "
                           "08122026_211500_4660_123456  ]\r\n"
                           "Proc_Name=MainFrm-Bld-Eof\r\nY\r\n");
}

TEST_F(ActivityLogTest, TextLinesAndTheirBlankLines) {
  struct Case {
    const char* name;
    std::function<void(ActivityLogTest&)> write;
    std::string expected;  // what the writes append to a file that holds one event
  };
  // Each expected string is only what the writes add after one event already in the file. The
  // cases show that a text line after an event gets one blank line before it, and text after text
  // does not. A blank line after a text line is not doubled when an event follows.
  const std::vector<Case> cases = {
      {"plain text after an event gets a blank line first",
       [](ActivityLogTest& t) { t.Text("abc"); }, "\r\nabc\r\n"},
      {"second text line follows directly",
       [](ActivityLogTest& t) { t.Text("abc"); t.Text("def"); }, "\r\nabc\r\ndef\r\n"},
      {"timed text", [](ActivityLogTest& t) { t.Text("abc", false, true); },
       "\r\n08/12/2026 21:15:00:123 - abc\r\n"},
      {"with header", [](ActivityLogTest& t) { t.Text("abc", false, false, true); },
       "\r\n" + kHeader + "abc\r\n"},
      {"blank after, then an event starts without another blank",
       [](ActivityLogTest& t) { t.Text("abc", true); t.Event("E", ""); },
       "\r\nabc\r\n\r\n" + kHeader + "Proc_Name=E\r\n"},
      {"without blank after, an event is separated by one blank",
       [](ActivityLogTest& t) { t.Text("abc"); t.Event("E", ""); },
       "\r\nabc\r\n\r\n" + kHeader + "Proc_Name=E\r\n"},
      {"no line end", [](ActivityLogTest& t) { t.Text("ab", false, false, false, true); t.Text("c"); },
       "\r\nabc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is deleted and a new service is made for each case, so every case starts from the
    // same single event.
    std::filesystem::remove(LogPath());
    Service();
    Event("X", "");
    const std::string before = ReadLog();
    c.write(*this);
    const std::string after = ReadLog();
    // The test first checks that the earlier bytes are still there, then compares only the
    // appended part.
    ASSERT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size()), c.expected);
  }
}

TEST_F(ActivityLogTest, TextIntoANewFileHasNoLeadingBlankLine) {
  Service();
  Text("abc");
  Text("def", false, true);
  // A new file gets no leading blank line. A timed line is written as date, time with
  // milliseconds, " - ", then the text.
  EXPECT_EQ(ReadLog(), "abc\r\n08/12/2026 21:15:00:123 - def\r\n");
}

TEST_F(ActivityLogTest, ContinuationEventLeavesOutHeaderAndSender) {
  Service();
  uiport::Component sender("TDatProgBuildIndex_DataModule", "DatProgBuildIndex_DM",
                           "DatProgBuildIndex_DataModule");
  uiport::Exception e("boom");
  // The tag of the first event is the base for the continuation tag below.
  Event("AddIndexes-ERR", "first", &e, &sender);
  const std::string before = ReadLog();
  // The last error is set to 0 so the number after the exception class below is fixed.
  env_.SetLastError(0);
  // A tag equal to the previous tag plus "3" is written as a continuation: there is no blank line
  // plus header and no Sender lines, but the exception, Proc_Name, detail and an empty Forms_E are
  // still written.
  Event("AddIndexes-ERR3", "stack", &e, &sender);
  EXPECT_EQ(ReadLog().substr(before.size()),
            "\r\nException_Class=Exception 0\r\nException_Msg=boom\r\n"
            "Proc_Name=AddIndexes-ERR3\r\nstack\r\nForms_E=\r\n\r\n");

  // The same tag again is no continuation.
  Event("AddIndexes-ERR3", "again");
  EXPECT_NE(ReadLog().find(kHeader + "Proc_Name=AddIndexes-ERR3\r\nagain\r\n"),
            std::string::npos);
}

TEST_F(ActivityLogTest, SenderAndExceptionLines) {
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  form.SetCaption("Rebuild Indexes ");
  form.SetVisible(true);
  uiport::Component panel("TPanel", "ExtCtrls", "Panel2", &form, {.is_control = true});
  panel.SetParent(&form);
  uiport::Component button("TButton", "StdCtrls", "Button1", &form, {.is_control = true});
  button.SetParent(&panel);
  uiport::Component data_module("TDBConnectionDM", "VurUzuDBConnectionDM", "DBConnectionDM",
                                nullptr, {.is_data_module = true});
  struct PlainObject : uiport::Describable {
    uiport::ObjectDescription Describe() const override {
      uiport::ObjectDescription d;
      d.class_name = "TStringList";
      return d;
    }
  } plain;

  screen_.RegisterForm(&form);
  screen_.SetActiveForm(&form);
  screen_.SetActiveControl(&button);
  // Forms_E lists the active form, the active control and its parent chain, then "--", then one
  // line per registered form. That line holds index 0, the class, the name, 1 after
  // SetVisible(true), and the caption.
  const std::string forms_e =
      "Forms_E=ActiveForm:TForm1 Form1 ActiveControl:TButton Button1  Panel2 TPanel StdCtrls\r\n"
      "--\r\n0.TForm1 Form1 1 Rebuild Indexes \r\n\r\n";

  struct Case {
    const char* name;
    const uiport::Describable* sender;
    std::string sender_lines;
  };
  // Sender_Info names the sender's own unit, then the owning form when there is one. Sender_Parent
  // names the parent control. An object that is not a component gets only Sender_Class.
  const std::vector<Case> cases = {
      {"form", &form,
       "Sender_Class=TForm1\r\nSender_Name=Form1\r\n"
       "Sender_Info= Unit - MaimInxBld_Unit. Form - MaimInxBld_Unit.Form1->TForm1\r\n"
       "Sender_Parent=\r\n"},
      {"control on a panel", &button,
       "Sender_Class=TButton\r\nSender_Name=Button1\r\n"
       "Sender_Info= Unit - StdCtrls. Form - MaimInxBld_Unit.Form1->TForm1\r\n"
       "Sender_Parent= Panel2 TPanel\r\n"},
      {"non-visual component", &data_module,
       "Sender_Class=TDBConnectionDM\r\nSender_Name=DBConnectionDM\r\n"
       "Sender_Info= Unit - VurUzuDBConnectionDM.\r\nSender_Parent=\r\n"},
      {"plain object", &plain, "Sender_Class=TStringList\r\n"},
  };
  uiport::OleSysError e("Class not registered", -2147221164);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(LogPath());
    Service();
    // The first event carries the system header, so a throwaway event is written first and each
    // case compares only what comes after it.
    Event("", "", nullptr);  // the system header goes with the first event
    const std::string before = ReadLog();
    env_.SetLastError(0);
    Event("Start-ERR", "detail 1\r\ndetail 2", &e, c.sender);
    // An EOleSysError adds a line with its code. Detail text that already holds a line break is
    // written as it stands.
    EXPECT_EQ(ReadLog().substr(before.size()),
              "\r\n" + kHeader + c.sender_lines + "Exception_Class=EOleSysError 0\r\n" +
                  "Exception_Msg=Class not registered\r\nEOleSysError = -2147221164 \r\n" +
                  "Proc_Name=Start-ERR\r\ndetail 1\r\ndetail 2\r\n" + forms_e);
  }
  screen_.UnregisterForm(&form);
}

TEST_F(ActivityLogTest, ExceptionClassCarriesTheCallersLastError) {
  Service();
  uiport::Exception e("x");
  // The number after the exception class is the last error the caller had.
  env_.SetLastError(32);
  Event("T", "", &e);
  EXPECT_NE(ReadLog().find("Exception_Class=Exception 32\r\n"), std::string::npos);
  // Logging must leave the caller's last error as it was.
  EXPECT_EQ(env_.LastError(), 32u);
}

TEST_F(ActivityLogTest, QuerySqlIsLoggedUnlessItMentionsSysPM) {
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  uiport::Component module("TDatProgBuildIndex_DataModule", "DatProgBuildIndex_DM",
                           "DatProgBuildIndex_DataModule", nullptr, {.is_data_module = true});
  // The error's data set name is matched to a query on a registered data module. The owner name
  // below has different letter case and extra blanks, and the SQL is still found and logged line
  // by line.
  TestQuery plain_query("AdsQuery1", &module, {"DELETE FROM Clients", "WHERE RECID IS NULL"});
  TestQuery secret_query("AdsQuery2", &module, {"SELECT * FROM sysPm"});
  screen_.RegisterForm(&form);
  screen_.RegisterDataModule(&module);

  auto error = [](const std::string& data_set) {
    uiport::DatabaseErrorFields f;
    f.engine_code = 7200;
    f.sql_code = 2115;
    f.table_name = "Clients";
    f.column_name = "RECID";
    f.data_set_name = data_set;
    f.data_set_owner_name = " datprogbuildindex_datamodule ";
    return TestDatabaseError("Error 7200: AQE Error", f);
  };
  Service();
  const TestDatabaseError with_sql = error("AdsQuery1");
  Event("Cleanup-ERR", "", &with_sql);
  EXPECT_NE(ReadLog().find("Exception_Msg=Error 7200: AQE Error\r\n"
                           "EADSDatabaseError = 7200 2115 Clients RECID AdsQuery1 "
                           " datprogbuildindex_datamodule \r\n"
                           "SQLText:\r\nDELETE FROM Clients\r\nWHERE RECID IS NULL\r\n \r\n"),
            std::string::npos)
      << ReadLog();

  const TestDatabaseError without_sql = error("AdsQuery2");
  // The second query's SQL names sysPm, so the SQLText block is left out and only the " " line
  // follows.
  Event("Cleanup-ERR", "", &without_sql);
  EXPECT_NE(ReadLog().find("EADSDatabaseError = 7200 2115 Clients RECID AdsQuery2 "
                           " datprogbuildindex_datamodule \r\n \r\nProc_Name"),
            std::string::npos);
  // The table name appears nowhere in the log, so the SQL was not written anywhere else either.
  EXPECT_EQ(ReadLog().find("sysPm"), std::string::npos);
  screen_.UnregisterForm(&form);
  screen_.UnregisterDataModule(&module);
}

TEST_F(ActivityLogTest, LogNameLosesInvalidFileNameCharacters) {
  // With every forbidden character removed, what is left is the same default name, so the log path
  // matches the fixture's usual path.
  Service("Vlr\"*/:<>?\\|BldInx");
  EXPECT_EQ(service_->GetLogFileName(service_->LogName()), LogPath());
}

TEST_F(ActivityLogTest, ExplicitPathAndPerThreadFile) {
  Service();
  // Only the bound thread gets a file name with "_THRD_" and the thread id the test Env reports.
  service_->SetBoundThread(env_.CurrentThreadId());
  EXPECT_EQ(service_->GetLogFileName("VlrBldInx"),
            dir_.Path("Logs/UserLog_VlrBldInx_THRD_4660.TXT"));
  std::string on_other_thread;
  std::thread([&] { on_other_thread = service_->GetLogFileName("VlrBldInx"); }).join();
  // On any other thread the ordinary file name is used.
  EXPECT_EQ(on_other_thread, LogPath());

  service_->SetBoundThread(0);
  // Binding is cleared with thread id 0, and the explicit path then overrides the derived name. It
  // is a new file, so there is no leading blank line.
  service_->SetExplicitLogPath(dir_.Path("elsewhere.log"));
  Text("abc");
  EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("elsewhere.log")), "abc\r\n");
}

TEST_F(ActivityLogTest, FullLogIsMovedToTheStampedNameAtTheFirstRecord) {
  std::filesystem::create_directories(dir_.Path("Logs"));
  // A file already at the rotation size is moved before the first record is written.
  const std::string old_content(kRotationSize, 'x');
  dir_.WriteFile("Logs/UserLog_VlrBldInx.TXT", old_content);
  Service();
  Text("abc");
  // The moved file gets a name stamped with the fixture clock's date and time.
  EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx-08122026-211500.TXT")),
            old_content);
  EXPECT_EQ(ReadLog(), "abc\r\n");
}

TEST_F(ActivityLogTest, SizeIsTestedOnlyAfterTheEstimateReachesTheRotationSize) {
  std::filesystem::create_directories(dir_.Path("Logs"));
  Service();
  // The size is checked on the first write, and this small file is kept.
  Text("first");  // tested once: small file stays
  dir_.WriteFile("Logs/UserLog_VlrBldInx.TXT", std::string(kRotationSize, 'x'));
  Text("second");  // estimate small: no test, appended to the large file
  // The fixture replaced the file, but the service's own estimate of bytes written is still small,
  // so no size check is made and "second\r\n" (8 bytes) is appended to the large file.
  EXPECT_EQ(ReadLog().size(), static_cast<size_t>(kRotationSize) + 8);
  // Setting the estimate to the rotation size forces the size check on the next write, and the
  // full file is then moved.
  service_->TEST_SetWrittenEstimate(kRotationSize);
  Text("third");  // estimate reached: moved first
  EXPECT_EQ(ReadLog(), "third\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("Logs/UserLog_VlrBldInx-08122026-211500.TXT")));
}

TEST_F(ActivityLogTest, FailedRotationKeepsWritingIntoTheLargeFile) {
  std::filesystem::create_directories(dir_.Path("Logs"));
  dir_.WriteFile("Logs/UserLog_VlrBldInx.TXT", std::string(kRotationSize, 'x'));
  // The stamped name is already in use, so the move fails.
  dir_.WriteFile("Logs/UserLog_VlrBldInx-08122026-211500.TXT", "taken");
  Service();
  Text("abc");
  // The record still goes into the large file: kRotationSize + 5 bytes for "abc\r\n".
  EXPECT_EQ(ReadLog().size(), static_cast<size_t>(kRotationSize) + 5);
  // The file that held the stamped name is not overwritten.
  EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx-08122026-211500.TXT")),
            "taken");
}

TEST_F(ActivityLogTest, LogGoesToTheModuleFolderWhenTheLogsFolderIsAFile) {
  // A file named Logs blocks the Logs folder, so the log is written to the module folder, Prog.
  dir_.WriteFile("Logs", "not a folder");
  Service();
  Text("abc");
  EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("Prog/UserLog_VlrBldInx.TXT")), "abc\r\n");
}

TEST_F(ActivityLogTest, LogGoesToTheModuleFolderWhenTheLogsFileCannotBeOpened) {
  Service();
  // Only opens on paths containing "Logs" fail, so the second try, in the module folder, succeeds.
  env_.InjectFault({.op = platform::TestEnv::Op::kOpenFile,
                    .code = platform::kErrorAccessDenied,
                    .path_contains = "Logs"});
  Text("abc");
  EXPECT_EQ(inxbld::testing::ReadWholeFile(dir_.Path("Prog/UserLog_VlrBldInx.TXT")), "abc\r\n");
}

TEST_F(ActivityLogTest, NeitherFileOpensAndTheCallerGoesOn) {
  Service();
  // A persistent fault on every path makes both opens fail. WriteEventRecord must return anyway.
  env_.InjectFault({.op = platform::TestEnv::Op::kOpenFile,
                    .nth = 1,
                    .code = platform::kErrorAccessDenied,
                    .persistent = true,
                    .path_contains = ""});
  Event("X", "lost");
  env_.ClearFaults();
  // Only this event reaches the disk. Finding the header shows that a new file gets its header
  // even when the tag would continue the previous one.
  Event("X3", "kept");  // the last tag was still updated, but the file did not exist
  EXPECT_EQ(ReadLog().find("lost"), std::string::npos);
  EXPECT_NE(ReadLog().find(kHeader), std::string::npos);
}

TEST_F(ActivityLogTest, DateSeparatorOfTheLocaleIsUsed) {
  platform::LocaleFormats locale = testing::EnglishLocale();
  locale.short_date = "dd.MM.yyyy";
  locale.date_separator = ".";
  // The locale's date separator must appear both in the event header and in a timed text line.
  env_.SetLocaleFormats(locale);
  Service();
  Event("E", "");
  Text("t", false, true);
  const std::string log = ReadLog();
  EXPECT_EQ(log.rfind("[08.12.2026 21:15:00:123 v2.0.18000.0", 0), 0u);
  EXPECT_NE(log.find("\r\n08.12.2026 21:15:00:123 - t\r\n"), std::string::npos);
}

TEST_F(ActivityLogTest, RecordsFromTwoThreadsDoNotInterleave) {
  Service();
  const std::string a(200, 'a'), b(200, 'b');
  // Each thread writes 200 lines of 200 identical characters, so any mixing of two records
  // produces a line that is neither a nor b.
  auto writer = [this](const std::string& text) {
    for (int i = 0; i < 200; ++i) Text(text);
  };
  std::thread other(writer, b);
  writer(a);
  other.join();
  const std::string log = ReadLog();
  size_t lines = 0;
  // Every CRLF-ended line must be a whole a or b line. An inserted blank line would also fail, so
  // text after text gets no blank line even across threads.
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(at, end - at);
    ASSERT_TRUE(line == a || line == b) << line.substr(0, 40);
    ++lines;
    at = end + 2;
  }
  EXPECT_EQ(lines, 400u);
}

TEST_F(ActivityLogTest, OffTheMainThreadTheScreenIsNotRead) {
  uiport::Form form("TForm1", "MaimInxBld_Unit", "Form1");
  screen_.RegisterForm(&form);
  Service();
  uiport::Exception e("hang");
  // Logged from a thread other than the main one, the event leaves Forms_E empty even though a
  // form is registered.
  std::thread([&] { Event("GenUnHndExp 3", "", &e); }).join();
  EXPECT_NE(ReadLog().find("Forms_E=\r\n"), std::string::npos);
  screen_.UnregisterForm(&form);
}

}  // namespace
}  // namespace inxbld::log
