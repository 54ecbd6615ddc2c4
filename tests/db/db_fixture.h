// A tool installation for the database layer's tests, under a temporary folder:
//   <root>/Prog/VlrBldInx  the executable as started (a name only; the engine files beside it
//                          are copies of the shipped ones from the build's bin folder)
//   <root>/DB              the database folder (no VeloraCRM.ini: the default beside Prog)
//   <root>/DBSys           with VeloraServer.sr1 on a server installation
//   <root>/Logs            the activity log UserLog_VlrBldInx.TXT
// The engine is loaded from Prog through the one run-time loader, as the product loads it. A
// server installation also runs build/bin/dbserver on a free loopback port serving DB, and its
// adslocal.cfg names that server. Everything the user would see is recorded.
// Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "db/ads_context.h"
#include "db/connection_module.h"
#include "dbengine/client/engine_loader.h"
#include "dbengine/client_file_names.h"
#include "dbengine/loader/engine_library.h"
#include "install/installation_folders.h"
#include "log/event_service.h"
#include "support/test_env.h"
#include "support/temp_dir.h"
#include "uiport/form_registry.h"
#include "uiport/recording_user_interface.h"

namespace inxbld::db::testing {

struct InstallationOptions {
  bool server = false;        // marker file, communication module and a running dbserver
  std::string settings;       // more adslocal.cfg text ([TEST] settings)
  std::vector<dbengine::ClientFile> leave_out;  // client files not copied
  bool load_engine = true;
  bool marker_only = false;   // the server marker file without a server
  std::string module_name;    // the running module in Prog when not the executable
};

// Shorthands for the options of most tests.
inline InstallationOptions WithSettings(std::string settings) {
  InstallationOptions o;
  o.settings = std::move(settings);
  return o;
}
inline InstallationOptions ServerInstallation() {
  InstallationOptions o;
  o.server = true;
  return o;
}

class DbInstallation {
 public:
  explicit DbInstallation(const InstallationOptions& options = {}) {
    namespace fs = std::filesystem;
    for (const char* folder : {"Prog", "DB", "DBSys", "Logs"})
      fs::create_directories(dir_.Path(folder));
    using dbengine::ClientFile;
    for (ClientFile f : {ClientFile::client, ClientFile::local_engine, ClientFile::communication,
                         ClientFile::collation, ClientFile::settings}) {
      bool skip = false;
      for (ClientFile out : options.leave_out) skip = skip || out == f;
      if (skip) continue;
      const std::string name(dbengine::ClientFileName(f));
      fs::copy_file(fs::path(INXBLD_BIN_DIR) / name, fs::path(dir_.Path("Prog")) / name);
    }
    const std::string cfg = dir_.Path("Prog/" + std::string(dbengine::ClientFileName(
                                                    dbengine::ClientFile::settings)));
    if (!options.settings.empty() && fs::exists(cfg))
      std::ofstream(cfg, std::ios::app) << "\n" << options.settings << "\n";
    if (options.marker_only) std::ofstream(dir_.Path("DBSys/VeloraServer.sr1")) << "";
    if (options.server) {
      std::ofstream(dir_.Path("DBSys/VeloraServer.sr1")) << "";
      server_ = std::make_unique<inxbld::testing::ServerProcess>(DbFolder(), dir_.path());
      std::ofstream(cfg, std::ios::app)
          << "\n[SERVER]\nADDRESS=127.0.0.1\nPORT=" << server_->port() << "\n";
    }
    env_.SetExecutableFileName(ExePath());
    env_.SetModuleFileName(options.module_name.empty() ? ExePath()
                                                       : dir_.Path("Prog/" + options.module_name));
    folders_ = std::make_unique<install::InstallationFolders>(env_);
    log::StartActivityLog("VlrBldInx", *folders_, screen_);
    if (options.load_engine) {
      platform::Status s;
      api_ = dbengine::LoadedEngine(env_, dir_.Path("Prog"), &s);
      EXPECT_NE(api_, nullptr) << s.ToString();
      if (api_) ads_ = std::make_unique<AdsContext>(AdsContext{env_, *api_});
    }
  }
  ~DbInstallation() {
    StopConnectionServices();
    log::StopActivityLog();
    server_.reset();
  }

  AdsContext& ads() { return *ads_; }
  const dbengine::EngineApi& api() { return *api_; }
  DbServices services() { return DbServices{*ads_, *folders_, ui_}; }

  std::string ExePath() const { return dir_.Path("Prog/VlrBldInx"); }
  std::string ProgFolder() const { return dir_.Path("Prog/"); }
  // The database folder as the installation names it (no trailing separator).
  std::string DbFolder() const { return dir_.Path("DB"); }
  std::string LogPath() const { return dir_.Path("Logs/UserLog_VlrBldInx.TXT"); }
  std::string ReadLog() const {
    std::ifstream in(LogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Every text the user was shown, joined.
  std::string ShownTexts() const {
    std::string all;
    for (const uiport::UiEvent& e : ui_.Events()) all += e.text + "\n" + e.text2 + "\n";
    return all;
  }

  // A table in DB made through the engine: fields "NAME:TYPE[:LENGTH],...", rows of texts.
  void CreateTable(const std::string& name, const std::string& fields,
                   const std::vector<std::vector<std::string>>& rows = {}) {
    const dbengine::EngineApi& api = *api_;
    IxHandle connection = 0, table = 0;
    const std::string cs = "Data Source=" + DbFolder() + ";FIPS=False;ServerType=LOCAL;";
    ASSERT_EQ(api.AdsConnect101(cs.c_str(), nullptr, &connection), 0u);
    ASSERT_EQ(api.IxCreateTable(connection, name.c_str(), fields.c_str(), &table), 0u);
    for (const auto& row : rows) {
      std::vector<const char*> values;
      for (const std::string& v : row) values.push_back(v.c_str());
      ASSERT_EQ(api.IxAppendRecord(table, uint16_t(values.size()), values.data(), nullptr), 0u);
    }
    EXPECT_EQ(api.AdsCloseTable(table), 0u);
    EXPECT_EQ(api.AdsDisconnect(connection), 0u);
  }

  platform::TestEnv env_;
  inxbld::testing::TempDir dir_;
  uiport::FormRegistry screen_;
  uiport::RecordingUserInterface ui_;
  std::unique_ptr<install::InstallationFolders> folders_;
  const dbengine::EngineApi* api_ = nullptr;
  std::unique_ptr<AdsContext> ads_;
  std::unique_ptr<inxbld::testing::ServerProcess> server_;
};

}  // namespace inxbld::db::testing
