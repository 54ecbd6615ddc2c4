// Our crash-reporting engine. Once installed it
//  * records, on every throw, the thrown object and the call stack where it was thrown
//    (ThrowLedger), so that any report names the throwing source line;
//  * catches what nobody handles: an exception that would end the process (the terminate
//    handler) and fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT); each is reported to
//    the OnExceptionNotify handlers of every CrashReporter, then the process ends as it would
//    have without the engine;
//  * with the option kReportHandledExceptions, reports each caught exception once, when its
//    catch block is entered, to the OnHandledExceptionNotify handlers;
//  * with freeze detection on, watches the main thread's heartbeat (MainThreadHeartbeat, called
//    by the message loop) and reports a hang to OnExceptionNotify after the freeze time-out,
//    once per hang, with the main thread's stack at that moment (sampled through SIGUSR2, which
//    the engine reserves for itself).
//
// Notifications run on the thread that raised (the watchdog's thread for a hang); a
// notification that raises is ignored. While a notification runs on a thread, throws and
// catches on that thread are recorded but not reported again.
//
// Thread safety: every function may be called from any thread. Installing and uninstalling
// belong to the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crash/call_stack.h"
#include "platform/env.h"
#include "uiport/object_description.h"

namespace inxbld::crash {

// What a notification receives.
struct ExceptionReportRecord {
  const std::exception* exception = nullptr;  // the exception when it is one, else nullptr
  std::string type_name;                      // the thrown type (any type), "" for a hang
  CallStack call_stack;                       // from where it was raised outwards
  uint32_t thread_id = 0;                     // the thread that raised
  std::string report_text;                    // the engine's complete report
  std::optional<uint32_t> os_exception_code;  // the signal number of a fatal signal
  // True when the user may be shown a message now: the record comes from the main thread
  // outside a signal handler.
  bool may_show_user_interface = false;
};

using ExceptionNotify = std::function<void(const ExceptionReportRecord& record, bool& handled)>;

// The engine's component: a receiver of notifications. Every live CrashReporter is notified.
class CrashReporter {
 public:
  CrashReporter();
  ~CrashReporter();
  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  void SetOnExceptionNotify(ExceptionNotify handler);
  void SetOnHandledExceptionNotify(ExceptionNotify handler);
  ExceptionNotify OnExceptionNotify() const;
  ExceptionNotify OnHandledExceptionNotify() const;

  struct State;  // the handlers, shared with the engine's list of live reporters

 private:
  std::shared_ptr<State> state_;
};

// Behaviour option: report exceptions that the program catches itself.
inline constexpr uint32_t kReportHandledExceptions = 256;
inline constexpr uint32_t kDefaultFreezeTimeoutSeconds = 60;

// The running module's options.
class CrashOptions {
 public:
  uint32_t Behaviour() const { return behaviour_.load(); }
  void AddBehaviour(uint32_t bits) { behaviour_.fetch_or(bits); }
  void RemoveBehaviour(uint32_t bits) { behaviour_.fetch_and(~bits); }
  bool FreezeDetection() const { return freeze_detection_.load(); }
  // Starts or stops the watchdog when the engine is installed.
  void SetFreezeDetection(bool on);
  uint32_t FreezeTimeoutSeconds() const { return freeze_timeout_s_.load(); }
  void SetFreezeTimeoutSeconds(uint32_t seconds);

 private:
  std::atomic<uint32_t> behaviour_{0};
  std::atomic<bool> freeze_detection_{false};
  std::atomic<uint32_t> freeze_timeout_s_{kDefaultFreezeTimeoutSeconds};
};

CrashOptions& CurrentCrashOptions();

// Installs the terminate handler and the fatal-signal handlers, and starts the watchdog when
// freeze detection is on. env (clock, pauses, thread ids, threads) must live until
// UninstallCrashEngine or the process's end. Installing twice only changes the Env.
void InstallCrashEngine(platform::Env& env);
// Restores the previous handlers and stops the watchdog.
void UninstallCrashEngine();
bool CrashEngineInstalled();

// Called by the main thread's message loop at every turn.
void MainThreadHeartbeat();

// The last exception's call stack on the calling thread: the one being handled when called
// inside a catch block, else the most recent throw; nullptr when there was none.
std::unique_ptr<CallStack> LastExceptionCallStack();

// The exception being handled on the calling thread, kept alive by the result.
struct LastExceptionObject {
  std::exception_ptr holder;                  // empty when no exception is being handled
  const std::exception* exception = nullptr;  // set when it is a std::exception
  // Set when some other object was thrown that describes itself (a form, a component, or a
  // pointer to one).
  const uiport::Describable* object = nullptr;
};
LastExceptionObject GetLastExceptionObject();

// The engine's report text for an exception: its type and message, the thread and the call
// stack with functions.
std::string BuildReportText(const std::string& headline, const ExceptionReportRecord& record);

// The demangled name of a type.
std::string TypeName(const std::type_info* type);

namespace internal {
// Entry points of the OS-dependent hooks (posix_*.cpp).
void OnThrow(void* object, std::type_info* type, const void* return_address);
// adjusted: what __cxa_begin_catch returned; from_runtime: the runtime entered the "catch" on
// its way to std::terminate (the exception is not handled).
void OnCatch(void* adjusted, bool from_runtime);
// Cheap test whether OnCatch would report anything on this thread now.
bool WantsCatchReports();
void OnFatalSignal(int signal_number, const RawStack& stack);
// Defined in posix_exception_hooks.cpp; referencing it links the hooks in.
bool ExceptionHooksLinked();
// Must run on the main thread: it is the thread whose stack SampleMainThreadStack takes.
bool InstallSignalHandlers();
// The main thread's current stack, taken by a signal to it; false when it does not answer
// within a second (pauses through env).
bool SampleMainThreadStack(platform::Env& env, RawStack* out);
void UninstallSignalHandlers();
// Restores the default action of a signal (before ending the process with it).
void ResetSignalToDefault(int signal_number);
}  // namespace internal

}  // namespace inxbld::crash
