// RunStopped: runs a body in a forked child over a StopAtWriteEnv (platform/stop_at_write_env.h)
// that stops the child at its Nth write; the parent then opens the files left behind and checks
// them. Test-only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "platform/stop_at_write_env.h"

namespace inxbld::testing {

using platform::StopAtWriteEnv;

// How a child run ended.
enum class ChildEnd { kStopped, kCompleted, kFailed };

// Runs body in a forked child with a StopAtWriteEnv stopping at write stop_at. The child
// exits 0 when body returns true (it completed without reaching that write), 1 when it
// returns false; the stop exits with kStoppedExitCode. Nothing of the child (open handles,
// memory) reaches the parent.
inline ChildEnd RunStopped(int stop_at, const std::function<bool(platform::Env*)>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    StopAtWriteEnv env(stop_at);
    const bool ok = body(&env);
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return ChildEnd::kFailed;
  if (WEXITSTATUS(status) == StopAtWriteEnv::kStoppedExitCode) return ChildEnd::kStopped;
  return WEXITSTATUS(status) == 0 ? ChildEnd::kCompleted : ChildEnd::kFailed;
}

}  // namespace inxbld::testing
