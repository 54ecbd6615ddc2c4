// The OS-dependent part of the crash engine's fault side on Windows: a vectored exception
// handler sees a hardware fault (access violation, stack overflow, illegal instruction, integer
// division by zero) before anything else, reports it with the stack walked from the faulting
// context and lets the search go on, so the process ends as it would have without us. abort()
// arrives as the C runtime's SIGABRT. Faults are reported under the C runtime's signal numbers
// (SIGSEGV for access violations and stack overflows, SIGILL, SIGFPE), so reports and logs read
// as on POSIX.
//
// A hang report samples the main thread by suspending it, reading its context and walking its
// stack from there.
//
// What runs in the handler is not safe in general (it resolves the stack and writes the log);
// it is the last thing the process does. A stack overflow is reported from the little stack
// the system leaves for the handler, which may not suffice: then the process ends unreported.
#include "platform/win32_api.h"

#include <csignal>
#include <mutex>

#include "crash/crash_engine.h"
#include "crash/stack_capture.h"
#include "crash/win32_stack_walk.h"

namespace inxbld::crash::internal {
namespace {

void* g_handler = nullptr;
HANDLE g_main_thread = nullptr;
bool g_installed = false;
std::mutex g_sample_mu;
void (*g_previous_abort)(int) = SIG_DFL;

int SignalOf(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return SIGSEGV;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
      return SIGFPE;
    default:
      return 0;  // not a fault of ours to report (C++ exceptions, debugger events, ...)
  }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const int signal_number = SignalOf(info->ExceptionRecord->ExceptionCode);
  if (signal_number != 0) OnFatalSignal(signal_number, WalkStackFromContext(info->ContextRecord));
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  OnFatalSignal(signal_number, CaptureSignalStack());
  ResetSignalToDefault(signal_number);
  raise(signal_number);
}

}  // namespace

bool InstallSignalHandlers() {
  if (g_installed) return true;
  g_handler = AddVectoredExceptionHandler(1, &OnException);
  g_previous_abort = std::signal(SIGABRT, &OnAbort);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread,
                  THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
  g_installed = true;
  return g_handler != nullptr;
}

bool SampleMainThreadStack(platform::Env& env, RawStack* out) {
  (void)env;  // suspending answers at once; nothing to wait for
  std::lock_guard<std::mutex> lock(g_sample_mu);
  if (!g_installed || g_main_thread == nullptr) return false;
  if (GetThreadId(g_main_thread) == GetCurrentThreadId()) return false;
  if (SuspendThread(g_main_thread) == static_cast<DWORD>(-1)) return false;
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_FULL;
  const bool ok = GetThreadContext(g_main_thread, &context) != 0;
  // Walking reads only the suspended thread's stack and the unwind tables; it takes no lock
  // the main thread could hold.
  if (ok) *out = WalkStackFromContext(&context);
  ResumeThread(g_main_thread);
  return ok;
}

void UninstallSignalHandlers() {
  if (!g_installed) return;
  std::lock_guard<std::mutex> lock(g_sample_mu);
  if (g_handler != nullptr) RemoveVectoredExceptionHandler(g_handler);
  g_handler = nullptr;
  std::signal(SIGABRT, g_previous_abort);
  if (g_main_thread != nullptr) CloseHandle(g_main_thread);
  g_main_thread = nullptr;
  g_installed = false;
}

void ResetSignalToDefault(int signal_number) { std::signal(signal_number, SIG_DFL); }

}  // namespace inxbld::crash::internal
