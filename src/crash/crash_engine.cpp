/*
 * Implements the crash engine around one process-wide Engine that is never destroyed. Installing
 * sets the terminate handler and the signal handlers, and may start a HangWatchdog. Each hook
 * (OnThrow, OnCatch, OnFatalSignal, OnTerminate, OnHang) builds an ExceptionReportRecord, resolves
 * a stack, builds the report text and passes the record to Notify. Notify copies the reporter list
 * under its lock, then calls each handler with that lock released. A thread-local depth, raised by
 * EngineWork while engine code runs, stops OnCatch from reporting the engine's own catches. The
 * CrashOptions setters restart or stop the watchdog under the engine mutex.
 */
#include "crash/crash_engine.h"

#include <cxxabi.h>

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "crash/hang_watchdog.h"
#include "crash/stack_capture.h"
#include "crash/throw_ledger.h"
#include "uiport/exception.h"

namespace inxbld::crash {

// Owned by the reporter and weakly listed by the engine. Because Notify holds shared copies, a
// reporter destroyed during a notification leaves its state valid until Notify returns.
struct CrashReporter::State {
  std::mutex mu;
  ExceptionNotify on_exception;
  ExceptionNotify on_handled_exception;
};

namespace {

// Report lines end in CR LF on every platform.
constexpr char kCrLf[] = "\r\n";

// mu guards installed, previous_terminate and watchdog. env is atomic so the hooks can read it
// without mu. reporters_mu guards only the list, so notifying does not wait on installation.
struct Engine {
  std::mutex mu;  // installation, watchdog
  std::atomic<platform::Env*> env{nullptr};
  bool installed = false;
  std::terminate_handler previous_terminate = nullptr;
  std::unique_ptr<HangWatchdog> watchdog;

  std::mutex reporters_mu;
  std::vector<std::weak_ptr<CrashReporter::State>> reporters;
};

// Never destroyed: hooks run until the very end of the process.
Engine& TheEngine() {
  static Engine* engine = new Engine();
  return *engine;
}

// Mirrors engine.installed so that CrashEngineInstalled and WantsCatchReports, which runs on every
// catch, take no lock.
std::atomic<bool> g_installed{false};

// Depth of engine work on this thread (notifications, terminate handling): throws and catches
// inside are recorded but not reported.
thread_local int t_engine_depth = 0;

// Nesting adds up, and the destructor restores the depth even when the scope is left by an
// exception.
struct EngineWork {
  EngineWork() { ++t_engine_depth; }
  ~EngineWork() { --t_engine_depth; }
};

// Gives 0 until an Env has been installed.
uint32_t CurrentThreadId() {
  platform::Env* env = TheEngine().env.load();
  return env != nullptr ? env->CurrentThreadId() : 0;
}

// False before installation, so OnTerminate then never allows user interface.
bool OnMainThread() {
  platform::Env* env = TheEngine().env.load();
  return env != nullptr && env->CurrentThreadId() == env->MainThreadId();
}

enum class Kind { kUnhandled, kHandled };

// Calls the handlers of every live reporter. from_signal: the reporter list is only tried, so
// a signal that interrupted its own thread inside the list cannot deadlock.
void Notify(Kind kind, const ExceptionReportRecord& record, bool from_signal = false) {
  EngineWork work;
  Engine& engine = TheEngine();
  // Handlers run from this copy after reporters_mu is released, so a handler that creates or
  // destroys a CrashReporter does not deadlock on the list. Reporters already gone are skipped.
  std::vector<std::shared_ptr<CrashReporter::State>> live;
  {
    std::unique_lock<std::mutex> lock(engine.reporters_mu, std::defer_lock);
    if (from_signal) {
      // When the try fails, the report is dropped for every reporter, not delayed.
      if (!lock.try_lock()) return;
    } else {
      lock.lock();
    }
    for (const auto& weak : engine.reporters) {
      if (auto state = weak.lock()) live.push_back(std::move(state));
    }
  }
  for (const auto& state : live) {
    ExceptionNotify handler;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      // The handler is copied under the state's mutex and called unlocked, so a handler may
      // replace its own reporter's handlers.
      handler = kind == Kind::kUnhandled ? state->on_exception : state->on_handled_exception;
    }
    if (!handler) continue;
    try {
      // handled is given to the handler, but what it sets is not read here.
      bool handled = false;
      handler(record, handled);
    } catch (...) {
      // One failing listener must not keep the report from the others.
    }
  }
}

// For example, "Handled exception" and "std::runtime_error" give "Handled exception
// std::runtime_error". An empty type_name leaves a trailing blank.
std::string Headline(const std::string& what, const ExceptionReportRecord& record) {
  return what + " " + record.type_name;
}

void OnHang(uint32_t hung_ms) {
  try {
    platform::Env* env = TheEngine().env.load();
    // Seconds are rounded down: 61500 ms reads as 61 seconds. frozen lives to the end of the try
    // block, so record.exception stays valid through Notify.
    const uiport::Exception frozen(
        "The application has not responded for " + std::to_string(hung_ms / 1000) + " seconds",
        "EFrozenApplication");
    ExceptionReportRecord record;
    record.exception = &frozen;
    record.type_name = frozen.ClassName();
    record.thread_id = env != nullptr ? env->MainThreadId() : 0;
    RawStack main_stack;
    // When sampling fails or no Env is set, the stack stays empty and the report still goes out.
    if (env != nullptr && internal::SampleMainThreadStack(*env, &main_stack)) {
      record.call_stack = ResolveStack(main_stack);
    }
    record.may_show_user_interface = false;  // reported from the watchdog's thread
    record.report_text = BuildReportText("Main thread hang:", record);
    Notify(Kind::kUnhandled, record);
  } catch (...) {
    // Runs on the watchdog's thread, where an escaping exception would end the process.
  }
}

// The caller holds engine.mu. A running watcher is always stopped first, so a new time-out counts
// from now. The watchdog object is kept after a stop and reused by a later start.
void StartOrStopWatchdogLocked(Engine& engine) {
  const CrashOptions& options = CurrentCrashOptions();
  if (engine.watchdog) engine.watchdog->Stop();
  if (!engine.installed || !options.FreezeDetection()) return;
  if (!engine.watchdog) engine.watchdog = std::make_unique<HangWatchdog>(*engine.env.load(), &OnHang);
  // Seconds become milliseconds: 60 gives 60000.
  engine.watchdog->Start(options.FreezeTimeoutSeconds() * 1000);
}

[[noreturn]] void OnTerminate() {
  // One report per process: a second thread that ends here waits for the first to abort.
  static std::mutex* once = new std::mutex();
  // The lock is never released, so every later caller blocks here until abort ends the process.
  once->lock();
  {
    EngineWork work;
    try {
      ExceptionReportRecord record;
      record.thread_id = CurrentThreadId();
      record.may_show_user_interface = OnMainThread();
      // Empty when std::terminate was called with no exception in flight.
      const std::exception_ptr current = std::current_exception();
      const ThrowRecord* thrown = nullptr;
      std::string what = "Unhandled exception";
      if (current) {
        try {
          std::rethrow_exception(current);
        } catch (const std::exception& e) {
          record.exception = &e;  // kept alive by current
          thrown = ThrowLedger::Find(&e);
        } catch (...) {
          // A non-std::exception object cannot be looked up by address here, so the ledger's most
          // recent record is used.
          thrown = ThrowLedger::Last();
        }
        // The runtime's current type comes first. The ledger's type is used only when that yields
        // an empty name.
        record.type_name = TypeName(abi::__cxa_current_exception_type());
        if (record.type_name.empty() && thrown != nullptr) record.type_name = TypeName(thrown->type);
      } else {
        what = "Terminate called without an active exception";
      }
      // An uncaught exception ends the process before its stack is unwound, so where the
      // throw was not recorded the stack here still holds the throwing frame.
      record.call_stack = ResolveStack(thrown != nullptr
                                           ? thrown->stack
                                           : CaptureStackFrom(__builtin_return_address(0)));
      record.report_text = BuildReportText(Headline(what, record), record);
      Notify(Kind::kUnhandled, record);
    } catch (...) {
      // The process is ending already: a failed report must not end it another way.
    }
  }
  // The default action is restored first so that this abort is not caught by the engine's own
  // SIGABRT handler and reported a second time.
  internal::ResetSignalToDefault(SIGABRT);
  std::abort();
}

}  // namespace

// --- CrashReporter ---------------------------------------------------------------------------

CrashReporter::CrashReporter() : state_(std::make_shared<State>()) {
  Engine& engine = TheEngine();
  // A reporter created while Notify runs is not in that call's copy.
  std::lock_guard<std::mutex> lock(engine.reporters_mu);
  engine.reporters.push_back(state_);
}

CrashReporter::~CrashReporter() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.reporters_mu);
  auto& list = engine.reporters;
  for (auto it = list.begin(); it != list.end();) {
    // Removes its own entry and any expired ones. lock() on its own entry still succeeds because
    // state_ is alive here.
    it = it->expired() || it->lock() == state_ ? list.erase(it) : it + 1;
  }
}

// Takes effect from the next notification. A Notify that has already copied the handler still runs
// the old one.
void CrashReporter::SetOnExceptionNotify(ExceptionNotify handler) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->on_exception = std::move(handler);
}

void CrashReporter::SetOnHandledExceptionNotify(ExceptionNotify handler) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->on_handled_exception = std::move(handler);
}

ExceptionNotify CrashReporter::OnExceptionNotify() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->on_exception;
}

ExceptionNotify CrashReporter::OnHandledExceptionNotify() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->on_handled_exception;
}

// --- options ---------------------------------------------------------------------------------

CrashOptions& CurrentCrashOptions() {
  static CrashOptions* options = new CrashOptions();
  return *options;
}

void CrashOptions::SetFreezeDetection(bool on) {
  // The flag is stored before engine.mu is taken, so StartOrStopWatchdogLocked reads the new
  // value.
  freeze_detection_ = on;
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mu);
  StartOrStopWatchdogLocked(engine);
}

void CrashOptions::SetFreezeTimeoutSeconds(uint32_t seconds) {
  freeze_timeout_s_ = seconds;
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mu);
  // Only a running watcher is restarted. Otherwise the value is merely stored for the next start.
  if (engine.watchdog && engine.watchdog->Running()) StartOrStopWatchdogLocked(engine);
}

// --- installation ----------------------------------------------------------------------------

void InstallCrashEngine(platform::Env& env) {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mu);
  if (engine.watchdog) {
    engine.watchdog->Stop();
    engine.watchdog.reset();  // it holds the previous Env
  }
  engine.env = &env;
  // A second install only swaps env and rebuilds the watchdog. previous_terminate keeps the
  // handler found at the first install.
  if (!engine.installed) {
    internal::ExceptionHooksLinked();
    engine.previous_terminate = std::set_terminate(&OnTerminate);
    internal::InstallSignalHandlers();
    engine.installed = true;
    g_installed = true;
  }
  StartOrStopWatchdogLocked(engine);
}

void UninstallCrashEngine() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mu);
  // The watchdog is removed even when the engine was never installed. env stays set, so thread ids
  // still resolve afterwards.
  if (engine.watchdog) {
    engine.watchdog->Stop();
    engine.watchdog.reset();
  }
  if (!engine.installed) return;
  std::set_terminate(engine.previous_terminate);
  internal::UninstallSignalHandlers();
  engine.installed = false;
  g_installed = false;
}

bool CrashEngineInstalled() { return g_installed.load(); }

void MainThreadHeartbeat() {
  Engine& engine = TheEngine();
  std::lock_guard<std::mutex> lock(engine.mu);
  // Takes engine.mu, so a beat waits while the watchdog is being started or stopped. Without a
  // watchdog it does nothing.
  if (engine.watchdog) engine.watchdog->Beat();
}

// --- the last exception ----------------------------------------------------------------------

LastExceptionObject GetLastExceptionObject() {
  // The rethrow and catch below would otherwise be reported as a handled exception through
  // OnCatch.
  EngineWork work;
  LastExceptionObject last;
  last.holder = std::current_exception();
  if (last.holder) {
    try {
      std::rethrow_exception(last.holder);
    } catch (const std::exception& e) {
      last.exception = &e;
    } catch (const uiport::Describable& object) {
      last.object = &object;
    } catch (const uiport::Describable* object) {
      last.object = object;
    } catch (...) {
      // An object of any other type has no description: both pointers stay null.
    }
  }
  return last;
}

std::unique_ptr<CallStack> LastExceptionCallStack() {
  const LastExceptionObject current = GetLastExceptionObject();
  // When current.exception is null or not in the ledger, the most recent throw is used instead.
  const ThrowRecord* thrown = ThrowLedger::Find(current.exception);
  if (thrown == nullptr) thrown = ThrowLedger::Last();
  if (thrown == nullptr) return nullptr;
  return std::make_unique<CallStack>(ResolveStack(thrown->stack));
}

// --- reports ---------------------------------------------------------------------------------

std::string TypeName(const std::type_info* type) {
  if (type == nullptr) return std::string();
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  // Falls back to the mangled name when demangling fails.
  std::string name = status == 0 && demangled != nullptr ? demangled : type->name();
  std::free(demangled);
  return name;
}

std::string BuildReportText(const std::string& headline, const ExceptionReportRecord& record) {
  std::string text = headline + kCrLf;
  if (record.exception != nullptr) {
    const uiport::ExceptionInfo info = uiport::DescribeException(*record.exception);
    text += "Exception: " + info.class_name + kCrLf + "Message: " + info.message + kCrLf;
  }
  if (record.os_exception_code) {
    text += "Signal: " + std::to_string(*record.os_exception_code) + kCrLf;
  }
  text += "Thread: " + std::to_string(record.thread_id) + kCrLf;
  text += "Call stack:";
  for (const CallStackEntry& entry : record.call_stack) {
    // Entries with nothing known are skipped. An entry {"unit.cpp", 42, "f()"} prints as "
    // unit.cpp:42 f()". A function with no file prints as "?:0 f()".
    if (entry.unit_file_name.empty() && entry.line <= 0 && entry.function.empty()) continue;
    text += kCrLf;
    text += "  " + (entry.unit_file_name.empty() ? std::string("?") : entry.unit_file_name) +
            ":" + std::to_string(entry.line) + " " + entry.function;
  }
  return text;
}

// --- hooks -----------------------------------------------------------------------------------

namespace internal {

void OnThrow(void* object, std::type_info* type, const void* return_address) {
  const std::exception* as_exception = nullptr;
  void* adjusted = object;
  // This is the ABI type test used for catch matching: it tells whether a std::exception handler
  // would catch the thrown type, and adjusts the pointer to that base.
  if (type != nullptr && typeid(std::exception).__do_catch(type, &adjusted, 1)) {
    as_exception = static_cast<const std::exception*>(adjusted);
  }
  ThrowLedger::Record(object, type, as_exception, CaptureStackFrom(return_address));
}

bool WantsCatchReports() {
  // The relaxed load keeps the per-catch test cheap. The depth test stops catches inside engine
  // work from being reported.
  return g_installed.load(std::memory_order_relaxed) && t_engine_depth == 0 &&
         (CurrentCrashOptions().Behaviour() & kReportHandledExceptions) != 0;
}

void OnCatch(void* adjusted, bool from_runtime) {
  // An exception headed for terminate is left to OnTerminate, which reports it as unhandled.
  if (from_runtime || !WantsCatchReports()) return;
  EngineWork work;
  try {
    ThrowRecord* thrown = ThrowLedger::Find(adjusted);
    // reported_handled makes an exception that is rethrown and caught again report only once.
    if (thrown == nullptr || thrown->reported_handled) return;
    thrown->reported_handled = true;
    ExceptionReportRecord record;
    record.exception = thrown->as_exception;  // alive: its catch block is being entered
    record.type_name = TypeName(thrown->type);
    record.call_stack = ResolveStack(thrown->stack);
    record.thread_id = CurrentThreadId();
    record.report_text = BuildReportText(Headline("Handled exception", record), record);
    Notify(Kind::kHandled, record);
  } catch (...) {
    // Reporting a handled exception must not change what its catch block sees.
  }
}

void OnFatalSignal(int signal_number, const RawStack& stack) {
  static std::atomic<bool> entered{false};
  // entered is never cleared, so only the first fatal signal in the process is reported, including
  // one raised while that report runs.
  if (entered.exchange(true)) return;
  EngineWork work;
  try {
#ifdef SIGBUS
    const bool access = signal_number == SIGSEGV || signal_number == SIGBUS;
#else
    const bool access = signal_number == SIGSEGV;  // Windows has no bus errors
#endif
    // SIGSEGV (and SIGBUS where defined) gets "(access violation)" and the class EAccessViolation.
    // Every other signal gets EExternalException.
    const uiport::Exception fault(
        "Fatal signal " + std::to_string(signal_number) + (access ? " (access violation)" : ""),
        access ? "EAccessViolation" : "EExternalException");
    ExceptionReportRecord record;
    record.exception = &fault;
    record.type_name = fault.ClassName();
    record.call_stack = ResolveStack(stack);
    record.thread_id = CurrentThreadId();
    record.os_exception_code = static_cast<uint32_t>(signal_number);
    record.may_show_user_interface = false;  // inside a signal handler
    record.report_text = BuildReportText("Fatal signal:", record);
    Notify(Kind::kUnhandled, record, /*from_signal=*/true);
  } catch (...) {
    // Inside a signal handler: nothing may escape it.
  }
}

}  // namespace internal
}  // namespace inxbld::crash
