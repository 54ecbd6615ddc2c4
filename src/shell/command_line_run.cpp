/*
 * Drives one RebuildProcess from the command line and maps its outcome to an exit code. Plan mode
 * runs right after Start, before any start-up check, while verify and run need the checks to pass.
 * A report exists only when --report named a file, and only a failed start-up or a finished run
 * passes through it.
 */
#include "shell/command_line_run.h"

#include <optional>

#include "engine/run_report.h"
#include "shell/plan_mode.h"
#include "shell/report_file.h"
#include "shell/verify_mode.h"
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
  std::optional<engine::RunReport> report;
  if (!options.report_file.empty()) report.emplace(env);
  // A report that cannot be written fails an otherwise completed run: whoever reads it is told.
  const auto finish_report = [&](const std::string& result, int exit_code) {
    if (!report) return exit_code;
    report->Finish(result);
    const bool written = WriteRunReport(env, *report, options.report_file, err);
    // A failed write turns 0 into 1; a code that already signals failure is kept, so 2 stays 2.
    return written || exit_code != kExitCompleted ? exit_code : kExitRebuildFailed;
  };
  if (!process.RunStartupChecks()) return finish_report("not started", kExitStartupFailed);
  if (options.mode == RunnerMode::kVerify) {
    return RunVerifyMode(options.json, out) ? kExitCompleted : kExitRebuildFailed;
  }
  // With no set_enabled there is nothing to disable; the report, when there is one, observes each
  // engine step.
  const bool completed = process.RunRebuild({}, report ? &*report : nullptr);
  out(TerminalUserInterface::TerminalText(uiport::ResourceText(
          completed ? uiport::text_id::kCompletedSuccessfully : uiport::text_id::kRebuildFailed)) +
      "\n");
  return finish_report(completed ? "completed" : "failed",
                       completed ? kExitCompleted : kExitRebuildFailed);
}

}  // namespace inxbld::shell
