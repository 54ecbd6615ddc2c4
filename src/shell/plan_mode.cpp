/*
 * Prints the run plan computed from the definition files, bracketed by begin and end events in the
 * activity log, and returns whether a run would start.
 */
#include "shell/plan_mode.h"

#include "engine/run_plan.h"
#include "engine/run_plan_output.h"
#include "install/installation_folders.h"
#include "log/event_service.h"
#include "util/flags.h"

namespace inxbld::shell {

bool RunPlanMode(platform::Env& env, bool json, const TerminalWriter& out) {
  log::HandleEvent(nullptr, "RunPlan-Bld-Bof", "N", nullptr);
  const engine::RunPlan plan = engine::MakeRunPlan(env, install::Installation());
  std::string problems;
  // Each problem line is prefixed with CRLF, so two problems log as one event that starts with a
  // line break and holds two lines.
  for (const auto& line : plan.Problems()) problems += "\r\n" + line;
  if (!problems.empty()) log::LogEvent("RunPlan-Problems", problems);
  out(json ? engine::PlanJson(plan) : TerminalUserInterface::TerminalText(engine::PlanText(plan)));
  log::HandleEvent(nullptr, "RunPlan-Bld-Eof", util::BoolToYN(plan.would_start), nullptr);
  return plan.would_start;
}

}  // namespace inxbld::shell
