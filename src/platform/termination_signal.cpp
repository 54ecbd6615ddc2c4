/*
 * Blocks SIGTERM and SIGINT for the calling thread and its later threads, then takes a pending one
 * synchronously through sigwait.
 */
#include "platform/termination_signal.h"

#include <pthread.h>
#include <signal.h>

#include "platform/posix_error.h"

namespace inxbld::platform {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

Status BlockTerminationSignals() {
  const sigset_t set = TerminationSet();
  const int err = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return err == 0 ? Status::Ok() : PosixError("termination signals", err);
}

std::string WaitForTerminationSignal() {
  const sigset_t set = TerminationSet();
  int signal = 0;
  // Retries on any nonzero sigwait result, so it returns only after taking a signal.
  while (sigwait(&set, &signal) != 0) {
  }
  return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

}  // namespace inxbld::platform
