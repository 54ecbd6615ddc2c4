// An installation under a temporary folder for tests of the rebuild run over the in-memory
// database: <root>/Prog/VlrBldInx is the tool, <root>/DB the database (its table and index
// files are real, empty files), <root>/DBSys the definition files, <root>/Logs the log.
// Pauses are recorded by the TestEnv, not slept; dialogs by the RecordingUserInterface.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/build_index_dm.h"
#include "engine/fake_database.h"
#include "install/installation_folders.h"
#include "log/event_service.h"
#include "support/test_env.h"
#include "support/temp_dir.h"
#include "support/text_order.h"
#include "uiport/form_registry.h"
#include "uiport/recording_user_interface.h"

namespace inxbld::engine::testing {

class RebuildFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"Prog", "DB", "DBSys"}) {
      std::filesystem::create_directories(dir_.Path(folder));
    }
    env_.SetModuleFileName(dir_.Path("Prog/VlrBldInx"));
    env_.SetExecutableFileName(dir_.Path("Prog/VlrBldInx"));
    platform::LocaleFormats l;
    l.short_date = "dd/MM/yyyy";
    l.long_time = "HH:mm:ss";
    l.date_separator = "/";
    l.time_separator = ":";
    env_.SetLocaleFormats(l);
    folders_ = std::make_unique<install::InstallationFolders>(env_);
    log::StartActivityLog("VlrBldInx", *folders_, screen_);
    db_ = std::make_unique<FakeDatabase>(dir_.Path("DB"));
  }
  void TearDown() override { log::StopActivityLog(); }

  void WriteDefinitions(const std::string& text) { dir_.WriteFile("DBSys/VeloraInx.ini", text); }
  void WriteSupplementary(const std::string& text) {
    dir_.WriteFile("DBSys/VeloraInx2.ini", text);
  }
  void WritePageSizes(const std::string& text) { dir_.WriteFile("DBSys/VeloraInx3.ini", text); }

  // One whole run with a new engine; the engine stays for inspection.
  bool Run() {
    engine_ = std::make_unique<TDatProgBuildIndex_DataModule>(
        RebuildServices{env_, *folders_, ui_, *db_});
    return engine_->AddIndexes();
  }

  std::string Log() const {
    return inxbld::testing::ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx.TXT"));
  }
  // The position of each text in the log, in order; fails the test when one is missing or
  // out of order.
  void ExpectLogInOrder(const std::vector<std::string>& texts) const {
    inxbld::testing::ExpectTextsInOrder(Log(), texts);
  }
  size_t LogCount(const std::string& text) const {
    const std::string log = Log();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  std::vector<std::string> Errors() const {
    return ui_.Texts(uiport::UiEvent::Kind::kErrorMessage);
  }
  std::vector<std::string> IndexNames(const std::string& table) {
    std::vector<std::string> names;
    for (const auto& index : db_->Find(table)->indexes) names.push_back(index.name);
    return names;
  }

  inxbld::testing::TempDir dir_;
  platform::TestEnv env_;
  uiport::FormRegistry screen_;
  std::unique_ptr<install::InstallationFolders> folders_;
  uiport::RecordingUserInterface ui_;
  std::unique_ptr<FakeDatabase> db_;
  std::unique_ptr<TDatProgBuildIndex_DataModule> engine_;
};

inline FakeRecord Rec(std::optional<std::string> recid, std::string name = "n") {
  return FakeRecord{{"RECID", std::move(recid)}, {"NAME", std::move(name)}};
}

}  // namespace inxbld::engine::testing
