/*
 * Carries a tool process from unit initialisation through start-up checks and rebuild runs to
 * shutdown. The constructor starts the installation folders and crash manager, and Start adds the
 * stop-signal file, crash engine and activity log. RunStartupChecks loads the engine and opens the
 * connection services and system lock, which RunRebuild then uses for each run. The destructor
 * undoes these in reverse, checking connection_services_ so that services never started are not
 * stopped.
 */
#include "shell/rebuild_process.h"

#include "crash/crash_engine.h"
#include "crash/report_manager.h"
#include "db/connection_module.h"
#include "db/engine_checks.h"
#include "dbengine/loader/engine_library.h"
#include "engine/ads_database.h"
#include "engine/build_index_dm.h"
#include "install/installation_folders.h"
#include "install/path_text.h"
#include "log/event_service.h"
#include "uiport/text_resources.h"
#include "util/flags.h"

namespace inxbld::shell {

RebuildProcess::RebuildProcess(platform::Env& env, uiport::UserInterface& ui,
                               uiport::FormRegistry& screen, ProcessOptions options)
    : env_(env), ui_(ui), screen_(screen), options_(options) {
  install::StartInstallation(env_);
  crash::StartHEMgr(install::Installation());
}

RebuildProcess::~RebuildProcess() {
  db::ReleaseSystemLock();
  if (connection_services_) db::StopConnectionServices();
  if (crash::HEMgr() != nullptr) crash::HEMgr()->SetUserInterface(nullptr);
  if (options_.install_crash_engine) crash::UninstallCrashEngine();
  crash::StopHEMgr();
  log::StopActivityLog();
  install::StopInstallation();
}

void RebuildProcess::Start(const uiport::Describable* window) {
  window_ = window;
  stop_signal_ = std::make_unique<StopSignalFile>(
      env_,
      [] { return install::AddTrailingBackslash(install::GetDBSysFolder(),
                                                install::Installation().Sep()); },
      window_);
  if (options_.install_crash_engine) crash::InstallCrashEngine(env_);
  log::StartActivityLog(install::MakeModuleLogName("", ""), install::Installation(), screen_);
  crash::HEMgr()->SetUserInterface(&ui_);
  crash::InitEurekaLog(nullptr);
  // The pseudo-random numbers (stop-file and connection names) come from the Env, whose
  // generator is seeded when it is made.
}

void RebuildProcess::ReportFailedEngineCheck(const std::string& message,
                                             const std::exception* e) {
  ui_.ShowPlainMessage(message);
  log::HandleEvent(window_, "VlrHlt-0", message, e);
}

void RebuildProcess::ReportFailedSystemLock(const std::exception* e) {
  if (e != nullptr) ui_.ShowPlainMessage(e->what());
  log::HandleEvent(window_, "VlrHlt-1", "", e);
}

bool RebuildProcess::RunStartupChecks() {
  std::string message;
  try {
    if (!db::CheckEngineEnvironment(env_, &message)) {
      ReportFailedEngineCheck(message, nullptr);
      return false;
    }
  } catch (const std::exception& e) {
    ReportFailedEngineCheck(e.what(), &e);
    return false;
  }

  platform::Status status;
  const dbengine::EngineApi* api = dbengine::ProcessEngine(env_, &status);
  if (api == nullptr) {  // the check loaded it; only a vanished library gets here
    // The status becomes an exception so this failure is reported like a thrown check failure,
    // with its text shown and the exception logged.
    const std::runtime_error e(status.ToString());
    ReportFailedEngineCheck(e.what(), &e);
    return false;
  }
  db::StartConnectionServices({{env_, *api}, install::Installation(), ui_});
  // Set before the lock is tried, so the destructor stops the services even when the lock check
  // fails.
  connection_services_ = true;
  try {
    if (!db::OpenSystemLock()) {
      ReportFailedSystemLock(nullptr);
      return false;
    }
  } catch (const std::exception& e) {
    ReportFailedSystemLock(&e);
    return false;
  }
  return true;
}

bool RebuildProcess::RunRebuild(const std::function<void(bool enabled)>& set_enabled,
                                engine::RunObserver* observer) {
  log::HandleEvent(nullptr, "MainFrm-Bld-Bof", "N", nullptr);
  bool result = false;
  bool outcome_shown = false;
  // outcome_shown is set before the message box, so a box that throws is not followed by a second,
  // failure box.
  const auto show_outcome = [&](bool succeeded) {
    outcome_shown = true;
    ui_.ShowPlainMessage(uiport::ResourceText(succeeded ? uiport::text_id::kCompletedSuccessfully
                                                        : uiport::text_id::kRebuildFailed));
  };
  const auto escaped = [&](const std::exception* e) {
    log::HandleEvent(window_, ".", "", e);
    result = false;
    // The user hears of the failure unless an outcome is already on record.
    if (!outcome_shown) {
      try {
        show_outcome(false);
      } catch (const std::exception& again) {
        log::HandleEvent(window_, ".", "", &again);
      }
    }
  };
  try {
    if (set_enabled) set_enabled(false);
    stop_signal_->MakeStopFile();
    log::LogEvent(install::GetDBFolder(), "");
    const db::AdsContext& ads = db::ConnectionServices().ads;
    auto rebuild = std::make_unique<engine::TDatProgBuildIndex_DataModule>(
        env_, install::Installation(), ui_, [&ads](uiport::Component& owner) {
          return std::make_unique<engine::AdsDatabase>(ads, &owner);
        });
    rebuild->SetObserver(observer);
    result = rebuild->AddIndexes();
    show_outcome(result);
    // The engine is freed inside the try, so an exception from its teardown is caught and reported
    // too.
    rebuild.reset();
  } catch (const std::exception& e) {
    escaped(&e);
  } catch (...) {
    escaped(nullptr);
  }
  // Outside the try, so the stop file is withdrawn after success and after any caught failure
  // alike.
  stop_signal_->DeleteStopFile();
  if (set_enabled) {
    try {
      // A failure to re-enable the window is only logged, so the end event is still written and
      // the result returned.
      set_enabled(true);
    } catch (const std::exception& e) {
      log::HandleEvent(window_, ".", "", &e);
    }
  }
  log::HandleEvent(nullptr, "MainFrm-Bld-Eof", util::BoolToYN(result), nullptr);
  return result;
}

void RebuildProcess::WithdrawStopSignal() {
  // Before Start there is no stop-signal object, so closing then does nothing.
  if (stop_signal_) stop_signal_->DeleteStopFile();
}

}  // namespace inxbld::shell
