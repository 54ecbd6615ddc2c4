// The plan of a run (run_plan.h) for people and for programs: PlanText is the readable
// listing, PlanJson the document whose shape docs/runner-modes.md fixes ("format" names the
// shape; fields are only ever added). Pure; safe from any thread.
#pragma once

#include <string>

#include "engine/run_plan.h"

namespace inxbld::engine {

inline constexpr char kPlanJsonFormat[] = "VlrBldInx-plan-1";

std::string PlanText(const RunPlan& plan);
std::string PlanJson(const RunPlan& plan);

}  // namespace inxbld::engine
