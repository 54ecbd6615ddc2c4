// A real installation in a temporary folder, laid out by the installation generator, and one
// rebuild run on it through the access layer and the build's engine: <root>/Program is the
// tool's folder (VeloraCRM.ini names <root>/DB), <root>/DBSys holds the definition files,
// <root>/Logs gets the activity log. The tool's pauses are recorded by the TestEnv.
//
// The tables are inspected afterwards through the engine's C API: orders with expression,
// options and page size, the verification of every order, the records.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/connection_module.h"
#include "db/table_password.h"
#include "dbengine/client/engine_api.h"
#include "dbengine/loader/engine_library.h"
#include "engine/ads_database.h"
#include "engine/build_index_dm.h"
#include "install/installation_folders.h"
#include "installation_generator.h"
#include "log/event_service.h"
#include "support/test_env.h"
#include "support/temp_dir.h"
#include "support/text_order.h"
#include "uiport/form_registry.h"
#include "uiport/recording_user_interface.h"

namespace inxbld::engine::testing {

struct OrderInfo {
  std::string name, expression;
  uint32_t options = 0, page_size = 0, keys = 0;
};

struct TableState {
  std::vector<OrderInfo> orders;
  std::string full_text;  // the full-text index list
  uint32_t problems = 0;  // verification
  // Per record: RECID ("<null>" for null), then every field as text.
  std::vector<std::vector<std::string>> records;
};

class InstallationFixture : public ::testing::Test {
 protected:
  std::string Root() const { return dir_.path(); }
  std::string DbPath(const std::string& file) const { return dir_.Path("DB/" + file); }

  void Generate(const tools::instgen::InstallationDescription& description) {
    tools::instgen::GeneratorOptions options;
    options.build_bin_folder = INXBLD_BIN_DIR;
    tools::instgen::GenerateInstallation(*platform::Env::Default(), description, Root(), options);
  }

  // One run of the tool on the installation, as the main window makes it.
  bool Run() {
    env_.SetExecutableFileName(dir_.Path("Program/VlrBldInx"));
    env_.SetModuleFileName(dir_.Path("Program/VlrBldInx"));
    folders_ = std::make_unique<install::InstallationFolders>(env_);
    log::StartActivityLog("VlrBldInx", *folders_, screen_);
    platform::Status loaded;
    const dbengine::EngineApi* api = dbengine::LoadedEngine(
        env_, engine_folder_.empty() ? std::string(INXBLD_BIN_DIR) : engine_folder_, &loaded);
    EXPECT_NE(api, nullptr) << loaded.ToString();
    if (api == nullptr) return false;
    const db::AdsContext ads{env_, *api};
    db::StartConnectionServices(db::DbServices{ads, *folders_, ui_});
    db::EnsureConnectionModule();
    if (before_run_) before_run_();
    bool result = false;
    {
      TDatProgBuildIndex_DataModule engine(
          env_, *folders_, ui_,
          [&](uiport::Component& owner) { return std::make_unique<AdsDatabase>(ads, &owner); });
      engine.SetObserver(observer_);
      result = engine.AddIndexes();
      run_failed_ = engine.RunFailed();
    }
    db::StopConnectionServices();
    log::StopActivityLog();
    return result;
  }

  std::string Log() const {
    return inxbld::testing::ReadWholeFile(dir_.Path("Logs/UserLog_VlrBldInx.TXT"));
  }
  void ExpectLogInOrder(const std::vector<std::string>& texts) const {
    inxbld::testing::ExpectTextsInOrder(Log(), texts);
  }
  std::vector<std::string> Errors() const {
    return ui_.Texts(uiport::UiEvent::Kind::kErrorMessage);
  }

  // The table through the engine's C API (encrypted tables with their password).
  TableState Inspect(const std::string& file) const {
    TableState state;
    IxHandle connection = 0, table = 0;
    const std::string folder = inspect_folder_.empty() ? dir_.Path("DB") : inspect_folder_;
    const std::string connect = "Data Source=" + folder + ";ServerType=LOCAL;";
    EXPECT_EQ(AdsConnect101(connect.c_str(), nullptr, &connection), 0u);
    EXPECT_EQ(AdsOpenTable90(connection, file.c_str(), nullptr, IX_TABLE_TYPE_FREE,
                             IX_CHARACTER_ANSI, IX_LOCKING_PROPRIETARY, 2, 0, nullptr, &table),
              0u)
        << file;
    uint16_t encrypted = 0;
    AdsIsTableEncrypted(table, &encrypted);
    if (encrypted) {
      EXPECT_EQ(AdsEnableEncryption(table, db::TablePassword(file).c_str()), 0u) << file;
    }
    IxHandle indexes[50];
    uint16_t count = 50;
    AdsGetAllIndexes(table, indexes, &count);
    for (uint16_t i = 0; i < count; ++i) {
      OrderInfo o;
      char text[600];
      uint16_t length = sizeof(text);
      AdsGetIndexName(indexes[i], text, &length);
      o.name = text;
      length = sizeof(text);
      AdsGetIndexExpr(indexes[i], text, &length);
      o.expression = text;
      AdsGetIndexOptions(indexes[i], &o.options);
      AdsGetIndexPageSize(indexes[i], &o.page_size);
      AdsGetKeyCount(indexes[i], 0, &o.keys);
      state.orders.push_back(o);
    }
    char list[4000] = {};
    uint32_t list_length = sizeof(list);
    IxGetFullTextIndexes(table, list, &list_length);
    state.full_text = list;
    char report[4000] = {};
    uint32_t report_length = sizeof(report);
    EXPECT_EQ(IxVerifyTable(table, report, &report_length, &state.problems), 0u) << file;
    EXPECT_EQ(state.problems, 0u) << file << ": " << report;
    AdsGotoBOF(table);
    for (;;) {
      uint16_t eof = 1;
      AdsAtEOF(table, &eof);
      if (eof) break;
      uint16_t is_null = 0;
      IxIsFieldNull(table, "RECID", &is_null);
      char field[100] = {};
      uint32_t field_length = sizeof(field);
      AdsGetField(table, "RECID", field, &field_length, 0);
      std::vector<std::string> record = {is_null ? "<null>" : field};
      uint16_t fields = 0;
      AdsGetNumFields(table, &fields);
      for (uint16_t f = 1; f <= fields; ++f) {
        char name[200] = {};
        uint16_t name_length = sizeof(name);
        AdsGetFieldName(table, f, name, &name_length);
        char value[300] = {};
        uint32_t value_length = sizeof(value);
        AdsGetField(table, name, value, &value_length, 0);
        record.push_back(value);
      }
      state.records.push_back(record);
      AdsSkip(table, 1);
    }
    AdsCloseTable(table);
    AdsDisconnect(connection);
    return state;
  }

  std::vector<std::string> OrderNames(const std::string& file) const {
    std::vector<std::string> names;
    for (const auto& o : Inspect(file).orders) names.push_back(o.name);
    return names;
  }

  inxbld::testing::TempDir dir_;
  platform::TestEnv env_;
  uiport::FormRegistry screen_;
  std::unique_ptr<install::InstallationFolders> folders_;
  uiport::RecordingUserInterface ui_;
  bool run_failed_ = false;
  std::string inspect_folder_;  // the database folder Inspect reads (empty: <root>/DB)
  std::string engine_folder_;   // where the engine is loaded from (empty: the build's)
  std::function<void()> before_run_;  // runs after the main connection is up, before the run
  RunObserver* observer_ = nullptr;   // hears the run's steps
};

}  // namespace inxbld::engine::testing
