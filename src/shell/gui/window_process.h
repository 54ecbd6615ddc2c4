// The desktop tool's process around its window: the main window TForm1 over a RebuildProcess
// and the windowed user interface.
//
// Create is the window's creation: the window object is made (not shown), then the start-up
// sequence runs with the window as sender; false means a check failed and the process must end
// without showing the window. "Start" runs RebuildProcess::RunRebuild with the window disabled
// for the run; closing the window withdraws a left-over stop-signal file. While the window
// exists a timer tells the crash engine's hang watch that the message loop is turning.
//
// Needs a ui::Application. Thread safety: user-interface thread only.
#pragma once

#include <QTimer>
#include <memory>

#include "platform/env.h"
#include "shell/rebuild_process.h"
#include "ui/main_window.h"
#include "ui/qt_user_interface.h"

namespace inxbld::shell {

class WindowProcess {
 public:
  // Unit initialisation (RebuildProcess). env must outlive the object.
  explicit WindowProcess(platform::Env& env, ProcessOptions options = {});
  ~WindowProcess();

  // FormCreate: creates the window and runs the start-up sequence. True when both checks passed.
  bool Create();
  // The window; Create must have been called.
  ui::TForm1& Window() { return *form_; }
  RebuildProcess& Process() { return process_; }

 private:
  ui::QtUserInterface ui_;
  RebuildProcess process_;
  std::unique_ptr<ui::TForm1> form_;
  QTimer heartbeat_;
};

}  // namespace inxbld::shell
