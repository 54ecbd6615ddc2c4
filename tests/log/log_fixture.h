// A tool installation under a temporary folder for activity-log tests: <root>/Prog/VlrBldInx is
// the running module, <root>/DB the database, <root>/Logs the log folder. The Env has a fixed
// clock (8 December 2026 21:15:00.123), fixed names, thread ids and random numbers; the
// executable stays the real (version-stamped) test binary.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "install/installation_folders.h"
#include "log/activity_log.h"
#include "support/test_env.h"
#include "support/temp_dir.h"
#include "uiport/exception.h"
#include "uiport/form_registry.h"
#include "util/date_time.h"

namespace inxbld::log::testing {

class FixedEnv : public platform::TestEnv {
 public:
  uint32_t Random(uint32_t below) override { return 123456 % below; }
  uint32_t MainThreadId() override { return 4660; }
  uint32_t CurrentThreadId() override {
    return TestEnv::CurrentThreadId() == TestEnv::MainThreadId() ? 4660 : 4661;
  }
};

inline platform::DateTime At(int y, int mo, int d, int h, int mi, int s, int ms) {
  platform::DateTime t = 0;
  util::EncodeDateTime({y, mo, d, h, mi, s, ms}, &t);
  return t;
}

inline platform::LocaleFormats EnglishLocale() {
  platform::LocaleFormats l;
  l.long_date = "dddd, d MMMM yyyy";
  l.short_date = "dd/MM/yyyy";
  l.long_time = "HH:mm:ss";
  l.short_time = "HH:mm";
  l.am = "AM";
  l.pm = "PM";
  l.date_separator = "/";
  l.time_separator = ":";
  l.thousands_separator = ",";
  l.decimal_separator = ".";
  return l;
}

// A database engine error as the database layer raises it.
class TestDatabaseError : public uiport::Exception {
 public:
  TestDatabaseError(std::string message, uiport::DatabaseErrorFields fields)
      : Exception(std::move(message), "EADSDatabaseError"), fields_(std::move(fields)) {}
  void DescribeExtra(uiport::ExceptionExtra* extra) const override {
    Exception::DescribeExtra(extra);
    extra->database = fields_;
  }

 private:
  uiport::DatabaseErrorFields fields_;
};

// A query component with SQL text.
class TestQuery : public uiport::Component {
 public:
  TestQuery(std::string name, uiport::Component* owner, std::vector<std::string> sql)
      : Component("TAdsQuery", "adsdata", std::move(name), owner), sql_(std::move(sql)) {}
  bool GetQuerySql(std::vector<std::string>* lines) const override {
    *lines = sql_;
    return true;
  }

 private:
  std::vector<std::string> sql_;
};

class LogFixture {
 public:
  LogFixture() {
    std::filesystem::create_directories(dir_.Path("Prog"));
    env_.SetModuleFileName(ModulePath());
    env_.SetNow(At(2026, 12, 8, 21, 15, 0, 123));
    env_.SetTickCount(93784005);  // 1 day 2:03:04.005
    env_.SetLocaleFormats(EnglishLocale());
    env_.SetUserName("alice");
    env_.SetComputerName("PC1");
    platform::OsVersion os;
    os.platform_id = 2;
    os.major = 10;
    os.minor = 0;
    os.build = 19045;
    os.service_pack = "SP1";
    env_.SetOsVersion(os);
  }

  // Builds the installation and the service; call after changing the tree or the Env.
  THandleExceptions& Service(const std::string& log_name = "VlrBldInx") {
    folders_ = std::make_unique<install::InstallationFolders>(env_);
    service_ = std::make_unique<THandleExceptions>(*folders_, screen_);
    service_->SetLogName(log_name);
    return *service_;
  }

  std::string ModulePath() const { return dir_.Path("Prog/VlrBldInx"); }
  std::string LogPath() const { return dir_.Path("Logs/UserLog_VlrBldInx.TXT"); }
  std::string ReadLog() const { return inxbld::testing::ReadWholeFile(LogPath()); }

  FixedEnv env_;
  inxbld::testing::TempDir dir_;
  uiport::FormRegistry screen_;
  std::unique_ptr<install::InstallationFolders> folders_;
  std::unique_ptr<THandleExceptions> service_;
};

}  // namespace inxbld::log::testing
