/*
 * Implements the report manager declared in report_manager.h. It works out four marker paths from
 * the installation folders and derives the report level from which of them exist. InitEurekaLog
 * points the engine component's notifications at ReportStep, which writes one log event and, for
 * an unhandled exception, may show the user message. A single process-wide manager sits behind a
 * mutex: StartHEMgr and StopHEMgr replace it, and HEMgr hands out a raw pointer to it.
 */
#include "crash/report_manager.h"

#include <charconv>
#include <mutex>

#include "install/path_text.h"
#include "log/event_service.h"
#include "log/exception_description.h"
#include "platform/profile_file.h"

namespace inxbld::crash {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr char kUnhandledName[] = "GenUnHndExp";
constexpr char kHandledName[] = "GenHndExp";

// The marker path with "_" + module base name inserted before its extension.
std::string ModuleMarker(const std::string& marker, const std::string& module_path, char sep) {
  // An empty marker gives an empty module marker, which MarkerExists then treats as absent.
  if (marker.empty()) return std::string();
  return install::RemoveFileExt(marker, sep) + "_" +
         install::ExtractBaseName(module_path, sep) + install::ExtractFileExt(marker, sep);
}

}  // namespace

THEMgr::THEMgr(install::InstallationFolders& folders) : folders_(folders) {}

THEMgr::~THEMgr() {
  // Only a component given from outside has its handlers cleared here; an owned one is destroyed
  // with owned_, together with the lambdas that capture this.
  if (component_ != nullptr && component_ != owned_.get()) {
    component_->SetOnExceptionNotify(nullptr);
    component_->SetOnHandledExceptionNotify(nullptr);
  }
}

void THEMgr::WorkOutMarkerPaths() {
  const char sep = folders_.Sep();
  const std::string module = folders_.Module().GetModuleFilePath();
  // ReportLevel calls this lazily while level2_ is empty, so the paths exist even if InitEurekaLog
  // has not run.
  level2_ = folders_.GetWellKnownFilePath(install::MakeUserLogFileName(kLevel2MarkerName));
  level3_ = folders_.GetWellKnownFilePath(install::MakeUserLogFileName(kLevel3MarkerName));
  level2_module_ = ModuleMarker(level2_, module, sep);
  level3_module_ = ModuleMarker(level3_, module, sep);
}

bool THEMgr::MarkerExists(const std::string& path) {
  if (path.empty()) return false;
  platform::Env& env = folders_.env();
  // The marker is looked up case-insensitively, and a folder with the marker's name does not
  // count.
  const std::string found = env.FindCaseInsensitive(path);
  return env.FileExists(found) && !env.FolderExists(found);
}

int THEMgr::ReportLevel() {
  if (level2_.empty()) WorkOutMarkerPaths();
  // Level 3 wins over level 2; for each level the shared marker and the module marker count alike.
  if (MarkerExists(level3_) || MarkerExists(level3_module_)) return 3;
  if (MarkerExists(level2_) || MarkerExists(level2_module_)) return 2;
  return 1;
}

uint32_t FreezeTimeoutFromSettings(platform::Env& env, const std::string& settings_path) {
  platform::ProfileFile settings;
  // A missing file or key, trailing text, 0, a negative number or anything above kMaxFreezeTimeout
  // all give the default. For example "45" gives 45, while "45s" stops the parse early and " 45"
  // fails it, so both give 120.
  if (!platform::ProfileFile::Load(env, settings_path, &settings).ok()) {
    return kDefaultFreezeTimeout;
  }
  const std::optional<std::string> text = settings.ReadString(kSettingsSection, kFreezeTimeoutKey);
  if (!text) return kDefaultFreezeTimeout;
  int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > kMaxFreezeTimeout) {
    return kDefaultFreezeTimeout;
  }
  return static_cast<uint32_t>(value);
}

void THEMgr::InitEurekaLog(CrashReporter* component) {
  // 1. The component: the given one, or one of our own.
  if (component == nullptr) {
    owned_ = std::make_unique<CrashReporter>();
    component = owned_.get();
  }
  // component_ records which component got the handlers, so that the destructor can tell an
  // outside component from the owned one.
  component_ = component;
  // 2. The marker paths.
  WorkOutMarkerPaths();
  // 3. Unhandled exceptions are always reported.
  component->SetOnExceptionNotify(
      [this](const ExceptionReportRecord& r, bool& handled) { UnhandledExceptionNotify(r, handled); });
  // 4. Level-3 settings.
  const bool level3 = MarkerExists(level3_);
  const bool level3_module = MarkerExists(level3_module_);
  // Settings come from the module's level-3 marker when it exists, else from the shared one. These
  // options are fixed now: a level-3 marker created later raises the logged level but hooks no
  // handled-exception notifications.
  if (level3 || level3_module) {
    platform::Env& env = folders_.env();
    const std::string settings =
        env.FindCaseInsensitive(level3_module ? level3_module_ : level3_);
    component->SetOnHandledExceptionNotify(
        [this](const ExceptionReportRecord& r, bool& handled) { HandledExceptionNotify(r, handled); });
    CrashOptions& options = CurrentCrashOptions();
    options.AddBehaviour(kReportHandledExceptions);
    options.SetFreezeTimeoutSeconds(FreezeTimeoutFromSettings(env, settings));
    options.SetFreezeDetection(true);
  }
  // 5. Say so in the log when the level is raised.
  const int level = ReportLevel();
  if (level > 1) log::LogEvent("***** InitEurekaLog ***** ", std::to_string(level));
}

void THEMgr::SetUserInterface(uiport::UserInterface* ui) { ui_ = ui; }

void THEMgr::UnhandledExceptionNotify(const ExceptionReportRecord& record, bool& handled) {
  ReportStep(kUnhandledName, record, handled);
}

void THEMgr::HandledExceptionNotify(const ExceptionReportRecord& record, bool& handled) {
  ReportStep(kHandledName, record, handled);
}

void THEMgr::ReportStep(const std::string& name, const ExceptionReportRecord& record,
                        bool& handled) {
  // handled is set before anything that can throw, so even a report that fails still returns true.
  handled = true;  // the engine goes on with its own handling
  try {
    const int level = ReportLevel();
    const bool unhandled = name == kUnhandledName;
    // At level 1, an unhandled exception is logged and shown. At level 3, a handled exception is
    // logged but never shown. At level 2, a handled exception, if one arrives, is neither logged
    // nor shown.
    const bool log = unhandled || level == 3;
    const bool show = unhandled;
    const std::exception* e = record.exception;
    if (log) {
      // Level 1 logs only the "file - line" pairs; levels 2 and 3 log the engine's full report
      // text.
      const std::string body =
          level == 1 ? FormatCallStack(&record.call_stack) : record.report_text;
      std::string thread_text = kCrLf;
      thread_text += "ExceptionThreadID: " + std::to_string(record.thread_id) + kCrLf;
      if (record.os_exception_code) {
        thread_text += "Win32ExceptionRecord: " + std::to_string(*record.os_exception_code) + kCrLf;
      }
      log::HandleEvent(nullptr, name + " " + std::to_string(level),
                       kCrLf + body + kCrLf + thread_text + kCrLf, e);
    }
    uiport::UserInterface* ui = ui_.load();
    // ui_ is loaded once above, so a concurrent SetUserInterface cannot change the pointer between
    // the check and the call.
    if (!folders_.Module().IsModuleDLL() && e != nullptr && show &&
        record.may_show_user_interface && ui != nullptr) {
      log::ShowExceptionMessage(*ui, *e);
    }
  } catch (...) {
    // A report that fails part-way must not raise another exception from the reporter.
  }
}

std::string FormatCallStack(const CallStack* stack) {
  std::string text;
  if (stack == nullptr) return text;
  for (const CallStackEntry& entry : *stack) {
    // Empty entries from unresolved frames are skipped. For example, {"a.cpp", 12} followed by
    // {"", 0} gives "\r\na.cpp - 12".
    if (entry.unit_file_name.empty() && entry.line <= 0) continue;
    text += kCrLf + entry.unit_file_name + " - " + std::to_string(entry.line);
  }
  return text;
}

void WriteLastExceptionStack2Log(const std::string& tag) {
  try {
    const std::unique_ptr<CallStack> stack = LastExceptionCallStack();
    LastExceptionObject last;
    std::string note;
    try {
      last = GetLastExceptionObject();
    } catch (...) {
      note = " Gen Err in WriteLastExceptionStack2Log";
      last = LastExceptionObject{};
    }
    // The raw object is passed only when it has no std::exception part; otherwise the exception
    // itself carries it.
    log::HandleEvent(last.exception == nullptr ? last.object : nullptr, tag + note,
                     FormatCallStack(stack.get()), last.exception);
  } catch (...) {
    // A report that fails part-way must not raise another exception from the reporter.
  }
}

// --- the process-wide manager ----------------------------------------------------------------

namespace {
std::mutex& ProcessMu() {
  // A heap object that is never deleted is never destroyed, so calls made during static
  // destruction still find a usable mutex and instance.
  static std::mutex* mu = new std::mutex();
  return *mu;
}
std::unique_ptr<THEMgr>& ProcessInstance() {
  static auto* instance = new std::unique_ptr<THEMgr>();
  return *instance;
}
}  // namespace

void StartHEMgr(install::InstallationFolders& folders) {
  auto created = std::make_unique<THEMgr>(folders);
  std::lock_guard<std::mutex> lock(ProcessMu());
  ProcessInstance() = std::move(created);
}

void StopHEMgr() {
  // The old manager is moved out under the lock but destroyed after the lock is released, so its
  // destructor's calls into the component run without holding ProcessMu.
  std::unique_ptr<THEMgr> old;
  {
    std::lock_guard<std::mutex> lock(ProcessMu());
    old = std::move(ProcessInstance());
  }
}

THEMgr* HEMgr() {
  std::lock_guard<std::mutex> lock(ProcessMu());
  return ProcessInstance().get();
}

void InitEurekaLog(CrashReporter* component) {
  if (THEMgr* mgr = HEMgr()) mgr->InitEurekaLog(component);
}

}  // namespace inxbld::crash
