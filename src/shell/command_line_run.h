// The command-line runner's run (VlrBldInxCli): the tool's start-up sequence and one rebuild
// run with no window, for unattended use. What the windows would show goes to the error writer
// (TerminalUserInterface, with the progress line when standard error is a terminal); the
// outcome text goes to the output writer as one line.
//
// The installation is found from the executable's own folder, as the desktop tool finds it,
// and the activity log is UserLog_<executable name>.TXT.
//
// Thread safety: call once per process, on its main thread.
#pragma once

#include <string>

#include "platform/env.h"
#include "shell/rebuild_process.h"
#include "shell/terminal_user_interface.h"

namespace inxbld::shell {

enum ExitCode : int {
  kExitCompleted = 0,      // "Completed Successfully"
  kExitRebuildFailed = 1,  // "Error in Indexes Rebuild "
  kExitStartupFailed = 2,  // a start-up check failed; nothing was rebuilt
};

enum class RunnerMode {
  kRun,     // the rebuild run
  kPlan,    // --plan: what a run would do, from the definition files alone
  kVerify,  // --verify: a read-only check of every index order
};

// What the command line asked for.
struct CommandLineOptions {
  RunnerMode mode = RunnerMode::kRun;
  bool json = false;        // --json: --plan and --verify write a JSON document
  std::string report_file;  // --report FILE.json (run only): the run's report, empty for none
};

int RunCommandLine(platform::Env& env, const CommandLineOptions& options,
                   const TerminalWriter& out, const TerminalWriter& err,
                   ProcessOptions process_options = {});

}  // namespace inxbld::shell
