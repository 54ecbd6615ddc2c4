// rebuild_child ROOT: one rebuild run of the installation in ROOT, as the tool makes it, for
// tests that stop it from outside (the engine's [TEST] STOP_AT_WRITE setting in
// ROOT/Program/adslocal.cfg). The engine is loaded from ROOT/Program; pauses are recorded, not
// slept. Exit code 0: the run succeeded; 1: it failed; the engine's stop ends it with 86.
#include <cstdio>
#include <memory>

#include "db/connection_module.h"
#include "dbengine/loader/engine_library.h"
#include "engine/ads_database.h"
#include "engine/build_index_dm.h"
#include "install/installation_folders.h"
#include "log/event_service.h"
#include "support/test_env.h"
#include "uiport/form_registry.h"
#include "uiport/recording_user_interface.h"

int main(int argc, char** argv) {
  using namespace inxbld;
  if (argc != 2) {
    std::fprintf(stderr, "usage: rebuild_child ROOT\n");
    return 2;
  }
  const std::string program = std::string(argv[1]) + "/Program";
  platform::TestEnv env;
  env.SetExecutableFileName(program + "/VlrBldInx");
  env.SetModuleFileName(program + "/VlrBldInx");
  install::InstallationFolders folders(env);
  uiport::FormRegistry screen;
  uiport::RecordingUserInterface ui;
  log::StartActivityLog("VlrBldInx", folders, screen);
  platform::Status status;
  const dbengine::EngineApi* api = dbengine::LoadedEngine(env, program, &status);
  if (api == nullptr) {
    std::fprintf(stderr, "rebuild_child: %s\n", status.ToString().c_str());
    return 2;
  }
  const db::AdsContext ads{env, *api};
  db::StartConnectionServices(db::DbServices{ads, folders, ui});
  db::EnsureConnectionModule();
  bool result = false;
  {
    engine::TDatProgBuildIndex_DataModule rebuild(env, folders, ui, [&](uiport::Component& owner) {
      return std::make_unique<engine::AdsDatabase>(ads, &owner);
    });
    result = rebuild.AddIndexes();
  }
  db::StopConnectionServices();
  log::StopActivityLog();
  for (const auto& text : ui.Texts(uiport::UiEvent::Kind::kErrorMessage)) {
    std::fprintf(stderr, "dialog: %s\n", text.c_str());
  }
  return result ? 0 : 1;
}
