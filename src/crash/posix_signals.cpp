// The OS-dependent part of the crash engine's fault side (POSIX signals): handlers for the
// fatal signals on an alternate stack (so that a stack overflow can still be reported), which
// report the fault and then end the process with the same signal, as it would have ended
// without them.
//
// What runs in the handler is not async-signal-safe (it resolves the stack and writes the log);
// it is the last thing the process does, and a second fault inside it ends the process at once
// with the default action.
#include <signal.h>

#include <cstdlib>

#include "crash/crash_engine.h"
#include "crash/stack_capture.h"

namespace inxbld::crash::internal {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
constexpr size_t kAltStackSize = 1 << 20;  // resolving a stack with libdw needs room

struct sigaction g_previous[kCount];
bool g_installed = false;

void OnSignal(int signal_number, siginfo_t*, void*) {
  const RawStack stack = CaptureSignalStack();
  OnFatalSignal(signal_number, stack);
  ResetSignalToDefault(signal_number);
  // Blocked while this handler runs; delivered with the default action when it returns. A
  // hardware fault also simply happens again.
  raise(signal_number);
}

}  // namespace

bool InstallSignalHandlers() {
  if (g_installed) return true;
  static void* alt_stack = std::malloc(kAltStackSize);  // kept for the process's life
  if (alt_stack != nullptr) {
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = kAltStackSize;
    sigaltstack(&ss, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = &OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kCount; ++i) sigaction(kFatalSignals[i], &action, &g_previous[i]);
  g_installed = true;
  return true;
}

void UninstallSignalHandlers() {
  if (!g_installed) return;
  for (size_t i = 0; i < kCount; ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  g_installed = false;
}

void ResetSignalToDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace inxbld::crash::internal
