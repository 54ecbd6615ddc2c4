// The life of one rebuild tool process, without any window: the start-up sequence, the rebuild
// run behind "Start", and the end of the process. The desktop executable and the command-line
// runner drive it the same way; only their user interface differs.
//
//   RebuildProcess process(env, ui, screen);  // unit initialisation: folders, crash manager
//   process.Start(window);                    // activity log, crash reporting
//   if (!process.RunStartupChecks()) end;     // engine files and version, system lock
//   process.RunRebuild(set_enabled);          // once per "Start"
//   process.WithdrawStopSignal();             // the window is closing
//   ~RebuildProcess                           // ReleaseSystemLock, services stopped
//
// The process-wide services (installation folders, crash-report manager and engine, activity
// log, connection module) exist from construction (or Start) to destruction: at most one
// RebuildProcess may exist at a time.
//
// Deliberate differences from the plain sequence, because the plain one leaves the user without
// a word or crashes:
//  * an exception that escapes the run is logged (tag ".") and the outcome "Error in Indexes
//    Rebuild " is shown, unless an outcome was shown already;
//  * an exception raised by a start-up check counts as that check failing: "VlrHlt-0" or
//    "VlrHlt-1" is logged with the exception and its text is shown.
//
// Thread safety: user-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"
#include "engine/run_observer.h"
#include "shell/stop_signal_file.h"
#include "uiport/form_registry.h"
#include "uiport/object_description.h"
#include "uiport/user_interface.h"

namespace inxbld::shell {

struct ProcessOptions {
  // The crash engine's handlers (terminate, fatal signals, throw hooks) are installed; tests
  // that run several processes' worth of start-ups in one test process may leave them out.
  bool install_crash_engine = true;
};

class RebuildProcess {
 public:
  // Unit initialisation: the installation folders are worked out over env (the program folder
  // is the executable's) and the crash-report manager is created. env, ui and screen must
  // outlive the object.
  RebuildProcess(platform::Env& env, uiport::UserInterface& ui, uiport::FormRegistry& screen,
                 ProcessOptions options = {});
  // ReleaseSystemLock, then the connection module, crash reporting, the activity log and the
  // installation folders are stopped, in that order.
  ~RebuildProcess();
  RebuildProcess(const RebuildProcess&) = delete;
  RebuildProcess& operator=(const RebuildProcess&) = delete;

  // The first steps of the window's creation: StartActivityLog under the executable's base
  // name, crash reporting set up (its user message goes to ui). window is the sender of the
  // start-up and stop-signal events (nullptr: none); it must outlive the object.
  void Start(const uiport::Describable* window);

  // CheckEngineEnvironment, then the connection services and OpenSystemLock. On the first
  // failure: for the engine check, its message in a plain message box and the event "VlrHlt-0"
  // with the message; for the lock, the event "VlrHlt-1" (the connection manager showed why).
  // An exception from either check is that check failing, its text shown and the exception in
  // the event. Returns true when both passed; the caller then ends the process on false.
  bool RunStartupChecks();

  // One rebuild run ("Start"): "MainFrm-Bld-Bof" N; set_enabled(false); the stop-signal file;
  // the database folder logged; a fresh engine's AddIndexes; the outcome shown ("Completed
  // Successfully" or "Error in Indexes Rebuild "); the engine freed; the stop-signal file
  // withdrawn and set_enabled(true) in every case; "MainFrm-Bld-Eof" with Y/N. Returns the
  // run's result. Never raises. observer (may be nullptr) hears each step of the engine's run.
  bool RunRebuild(const std::function<void(bool enabled)>& set_enabled = {},
                  engine::RunObserver* observer = nullptr);

  // Closing the window: a left-over stop-signal file is withdrawn. Never raises.
  void WithdrawStopSignal();

  StopSignalFile& StopSignal() { return *stop_signal_; }

 private:
  void ReportFailedEngineCheck(const std::string& message, const std::exception* e);
  void ReportFailedSystemLock(const std::exception* e);

  platform::Env& env_;
  uiport::UserInterface& ui_;
  uiport::FormRegistry& screen_;
  ProcessOptions options_;
  const uiport::Describable* window_ = nullptr;
  std::unique_ptr<StopSignalFile> stop_signal_;
  bool connection_services_ = false;
};

}  // namespace inxbld::shell
