// THEMgr, the crash-report manager: the thin layer between the crash engine (crash_engine.h)
// and the activity log. It works out the report level from marker files in the DBSys folder,
// hooks the engine's notifications so that every exception the engine reports becomes an event
// in the log (and, for an unhandled one, the user message), and lets any code put the call
// stack of the exception it has just caught into the log (WriteLastExceptionStack2Log).
//
// Report levels, looked at again for every notification:
//   3  UserLog_VeloraSystem3.TXT or UserLog_VeloraSystem3_<module>.TXT exists in DBSys
//   2  else UserLog_VeloraSystem2.TXT or UserLog_VeloraSystem2_<module>.TXT exists
//   1  else (only unhandled exceptions are logged, with the call stack as detail)
// The level-3 settings (handled exceptions reported, hang detection with [GEN] FreezeTimeout
// seconds, default 120) are fixed when InitEurekaLog runs.
//
// Thread safety: notifications may arrive on any thread; they only read the marker files and
// write through the (locked) activity log. The user message is shown only for notifications
// made on the main thread outside a signal handler. InitEurekaLog and SetUserInterface belong to
// the main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "crash/crash_engine.h"
#include "install/installation_folders.h"
#include "uiport/user_interface.h"

namespace inxbld::crash {

inline constexpr std::string_view kLevel2MarkerName = "VeloraSystem2";
inline constexpr std::string_view kLevel3MarkerName = "VeloraSystem3";
inline constexpr std::string_view kSettingsSection = "GEN";
inline constexpr std::string_view kFreezeTimeoutKey = "FreezeTimeout";
inline constexpr uint32_t kDefaultFreezeTimeout = 120;  // seconds
inline constexpr uint32_t kMaxFreezeTimeout = 86400;    // seconds

class THEMgr {
 public:
  // folders must outlive the manager.
  explicit THEMgr(install::InstallationFolders& folders);
  // Frees the engine component the manager created; a component given to InitEurekaLog loses
  // the manager's handlers (it must still exist).
  ~THEMgr();
  THEMgr(const THEMgr&) = delete;
  THEMgr& operator=(const THEMgr&) = delete;

  // Set-up, once, right after the activity log has started. component: the main window's engine
  // component, or nullptr to have the manager create (and own) one.
  void InitEurekaLog(CrashReporter* component);

  // 1, 2 or 3 from the marker files (see above).
  int ReportLevel();

  // Where the user message goes; nullptr: nowhere. ui must outlive its use here.
  void SetUserInterface(uiport::UserInterface* ui);

  // The two notifications ("GenUnHndExp" and "GenHndExp").
  void UnhandledExceptionNotify(const ExceptionReportRecord& record, bool& handled);
  void HandledExceptionNotify(const ExceptionReportRecord& record, bool& handled);

  const std::string& Level2MarkerPath() const { return level2_; }
  const std::string& Level3MarkerPath() const { return level3_; }
  const std::string& Level2ModuleMarkerPath() const { return level2_module_; }
  const std::string& Level3ModuleMarkerPath() const { return level3_module_; }
  CrashReporter* OwnedComponent() const { return owned_.get(); }

 private:
  void WorkOutMarkerPaths();
  bool MarkerExists(const std::string& path);
  void ReportStep(const std::string& name, const ExceptionReportRecord& record, bool& handled);

  install::InstallationFolders& folders_;
  std::string level2_, level3_, level2_module_, level3_module_;
  std::unique_ptr<CrashReporter> owned_;
  CrashReporter* component_ = nullptr;
  std::atomic<uiport::UserInterface*> ui_{nullptr};
};

// The hang time-out of a level-3 settings file's content: [GEN] FreezeTimeout in seconds, or
// kDefaultFreezeTimeout when the key is missing or not a whole number from 1 to
// kMaxFreezeTimeout.
uint32_t FreezeTimeoutFromSettings(platform::Env& env, const std::string& settings_path);

// One CR LF + "<unit file> - <line>" per entry that has a file name or a line above 0; empty
// for nullptr.
std::string FormatCallStack(const CallStack* stack);

// Logs the calling thread's last exception (the one being handled, else nothing) with the call
// stack of its throw as detail. Never raises.
void WriteLastExceptionStack2Log(const std::string& tag);

// --- the process-wide manager ----------------------------------------------------------------

// Creates the process's manager (replacing an earlier one). folders must outlive it.
void StartHEMgr(install::InstallationFolders& folders);
void StopHEMgr();
// The process's manager, or nullptr.
THEMgr* HEMgr();
// InitEurekaLog of the process's manager; nothing without one.
void InitEurekaLog(CrashReporter* component);

}  // namespace inxbld::crash
