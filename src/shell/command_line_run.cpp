#include "shell/command_line_run.h"

#include "shell/plan_mode.h"
#include "uiport/form_registry.h"
#include "uiport/text_resources.h"

namespace inxbld::shell {

int RunCommandLine(platform::Env& env, const CommandLineOptions& options,
                   const TerminalWriter& out, const TerminalWriter& err,
                   ProcessOptions process_options) {
  TerminalUserInterface ui(env, err, env.StandardErrorIsTerminal());
  RebuildProcess process(env, ui, uiport::FormRegistry::Process(), process_options);
  process.Start(nullptr);
  if (options.mode == RunnerMode::kPlan) {
    return RunPlanMode(env, options.json, out) ? kExitCompleted : kExitRebuildFailed;
  }
  if (!process.RunStartupChecks()) return kExitStartupFailed;
  const bool completed = process.RunRebuild();
  out(TerminalUserInterface::TerminalText(uiport::ResourceText(
          completed ? uiport::text_id::kCompletedSuccessfully : uiport::text_id::kRebuildFailed)) +
      "\n");
  return completed ? kExitCompleted : kExitRebuildFailed;
}

}  // namespace inxbld::shell
