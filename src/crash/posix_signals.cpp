// The OS-dependent part of the crash engine's fault side (POSIX signals): handlers for the
// fatal signals on an alternate stack (so that a stack overflow can still be reported), which
// report the fault and then end the process with the same signal, as it would have ended
// without them; and the sampling of the main thread's stack for a hang report, through
// kSampleSignal (SIGUSR2) sent to the main thread, whose handler only copies its stack.
//
// What runs in the handler is not async-signal-safe (it resolves the stack and writes the log);
// it is the last thing the process does, and a second fault inside it ends the process at once
// with the default action.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "crash/crash_engine.h"
#include "crash/stack_capture.h"

namespace inxbld::crash::internal {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
constexpr size_t kAltStackSize = 1 << 20;  // resolving a stack with libdw needs room

constexpr int kSampleSignal = SIGUSR2;

struct sigaction g_previous[kCount];
struct sigaction g_previous_sample;
bool g_installed = false;
pthread_t g_main_thread;

// One sample at a time: the requester holds g_sample_mu; the handler fills g_sample.
std::mutex g_sample_mu;
RawStack g_sample;
std::atomic<bool> g_sample_ready{false};

void OnSampleSignal(int, siginfo_t*, void*) {
  g_sample = CaptureSignalStack();
  g_sample_ready.store(true);
}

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
  struct sigaction sample {};
  sample.sa_sigaction = &OnSampleSignal;
  sample.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&sample.sa_mask);
  sigaction(kSampleSignal, &sample, &g_previous_sample);
  g_main_thread = pthread_self();
  g_installed = true;
  return true;
}

bool SampleMainThreadStack(platform::Env& env, RawStack* out) {
  constexpr uint32_t kStepMs = 10, kWaitMs = 1000;
  std::lock_guard<std::mutex> lock(g_sample_mu);
  if (!g_installed) return false;
  g_sample_ready = false;
  if (pthread_kill(g_main_thread, kSampleSignal) != 0) return false;
  for (uint32_t waited = 0; waited < kWaitMs; waited += kStepMs) {
    if (g_sample_ready.load()) {
      *out = g_sample;
      return true;
    }
    env.SleepMs(kStepMs);
  }
  return false;
}

void UninstallSignalHandlers() {
  if (!g_installed) return;
  std::lock_guard<std::mutex> lock(g_sample_mu);
  for (size_t i = 0; i < kCount; ++i) sigaction(kFatalSignals[i], &g_previous[i], nullptr);
  sigaction(kSampleSignal, &g_previous_sample, nullptr);
  g_installed = false;
}

void ResetSignalToDefault(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace inxbld::crash::internal
