// RunWithPowerLoss: runs a change in a forked child through a PowerLossEnv that loses power
// just before its disk-changing step n (platform/power_loss_env.h): the files then hold what a
// machine losing power there would keep, and the child ends at once, as a machine would.
// A change that completes without reaching step n loses power right after it ends, so what
// it reported done must be durable.
//
// The parent opens what the loss left through a fresh Env. Test-only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/power_loss_env.h"
#include "support/stop_at_write_env.h"

namespace inxbld::testing {

// body's return and the child's end as for RunStopped (support/stop_at_write_env.h). The
// torn-page choices are seeded with n, so every run of a sweep tears the same pages.
inline ChildEnd RunWithPowerLoss(int n, platform::PowerLossEnv::Mode mode,
                                 const std::function<bool(platform::Env*)>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    platform::PowerLossEnv env(mode, static_cast<uint32_t>(n));
    env.LoseAtStep(n, [] { std::_Exit(StopAtWriteEnv::kStoppedExitCode); });
    const bool ok = body(&env);
    env.LosePower();
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return ChildEnd::kFailed;
  if (WEXITSTATUS(status) == StopAtWriteEnv::kStoppedExitCode) return ChildEnd::kStopped;
  return WEXITSTATUS(status) == 0 ? ChildEnd::kCompleted : ChildEnd::kFailed;
}

}  // namespace inxbld::testing
