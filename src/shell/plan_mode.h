// The runner's --plan mode: what a rebuild run would do with the installation's definition
// files, printed without connecting to the database or opening any table (engine/run_plan.h).
//
// Call inside a started RebuildProcess (installation folders and activity log up); the mode
// logs "RunPlan-Bld-Bof" and "RunPlan-Bld-Eof" with Y when a run would start.
// Thread safety: the process's main thread.
#pragma once

#include "platform/env.h"
#include "shell/terminal_user_interface.h"

namespace inxbld::shell {

// Writes the plan (text, or the JSON document) to out. Returns true when a run would start.
bool RunPlanMode(platform::Env& env, bool json, const TerminalWriter& out);

}  // namespace inxbld::shell
