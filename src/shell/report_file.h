// The runner's --report FILE.json: the rebuild run with a RunReport listening, and the report
// written atomically (install::WriteFileAtomically) whatever the run's outcome, also when a
// start-up check stopped the process before the run.
//
// Thread safety: the process's main thread.
#pragma once

#include <string>

#include "engine/run_report.h"
#include "platform/env.h"
#include "shell/terminal_user_interface.h"

namespace inxbld::shell {

// Writes the finished report to path; logs "RunReport" with the path (or "RunReport-ERR" with
// why it failed) and tells err when it could not be written. True when written.
bool WriteRunReport(platform::Env& env, const engine::RunReport& report, const std::string& path,
                    const TerminalWriter& err);

}  // namespace inxbld::shell
