#include "log/event_service.h"

#include <memory>
#include <mutex>

namespace inxbld::log {
namespace {

struct ServiceSlot {
  std::recursive_mutex mu;
  std::unique_ptr<THandleExceptions> service;
  std::mutex handler_mu;
  AppExceptionHandler app_handler;
};

// Never destroyed: reports may come from threads still running while the process ends.
ServiceSlot& Slot() {
  static ServiceSlot* slot = new ServiceSlot();
  return *slot;
}

TDatHERecType TextRecord(const std::string& text, bool timed, platform::Env& env) {
  TDatHERecType r;
  r.time = timed ? env.Now() : 0;
  r.tag = text;
  r.text_line = true;
  r.with_time = timed;
  return r;
}

}  // namespace

void StartActivityLog(const std::string& log_name, install::InstallationFolders& folders,
                      uiport::FormRegistry& screen) {
  try {
    ServiceSlot& slot = Slot();
    std::lock_guard<std::recursive_mutex> lock(slot.mu);
    if (!slot.service) {
      slot.service = std::make_unique<THandleExceptions>(folders, screen);
      slot.service->SetLogName(log_name);
      slot.service->ClearLastTag();
      SetApplicationExceptionHandler(&ApplicationExceptionHandler);
    }
    slot.service->SetLogName(log_name);
  } catch (...) {
    // The program runs on without an activity log when the service cannot be set up.
  }
}

void StartActivityLog(const std::string& log_name) {
  if (!install::InstallationStarted()) return;
  StartActivityLog(log_name, install::Installation(), uiport::FormRegistry::Process());
}

void StopActivityLog() {
  ServiceSlot& slot = Slot();
  std::lock_guard<std::recursive_mutex> lock(slot.mu);
  if (slot.service) SetApplicationExceptionHandler(nullptr);
  slot.service.reset();
}

bool ActivityLogStarted() {
  ServiceSlot& slot = Slot();
  std::lock_guard<std::recursive_mutex> lock(slot.mu);
  return slot.service != nullptr;
}

bool WithActivityLog(const std::function<void(THandleExceptions&)>& f) {
  ServiceSlot& slot = Slot();
  std::lock_guard<std::recursive_mutex> lock(slot.mu);
  if (!slot.service) return false;
  f(*slot.service);
  return true;
}

void LogRecord(const TDatHERecType& record) {
  try {
    WithActivityLog([&](THandleExceptions& s) { s.WriteEventRecord(record); });
  } catch (...) {
    // Logging must never fail its caller: a record that cannot be written is lost.
  }
}

void HandleEvent(const uiport::Describable* sender, const std::string& tag,
                 const std::string& detail, const std::exception* exception) {
  try {
    WithActivityLog([&](THandleExceptions& s) {
      TDatHERecType r;
      r.time = s.env().Now();
      r.tag = tag;
      r.detail = detail;
      r.exception = exception;
      r.sender = sender;
      s.WriteEventRecord(r);
    });
  } catch (...) {
    // Logging must never fail its caller: a record that cannot be written is lost.
  }
}

void LogEvent(const std::string& tag, const std::string& detail) {
  HandleEvent(nullptr, tag, detail, nullptr);
}

void LogText(const std::string& text) {
  try {
    WithActivityLog(
        [&](THandleExceptions& s) { s.WriteEventRecord(TextRecord(text, false, s.env())); });
  } catch (...) {
    // Logging must never fail its caller: a text that cannot be written is lost.
  }
}

void LogTimedText(const std::string& text) {
  try {
    WithActivityLog(
        [&](THandleExceptions& s) { s.WriteEventRecord(TextRecord(text, true, s.env())); });
  } catch (...) {
    // Logging must never fail its caller: a text that cannot be written is lost.
  }
}

void ApplicationExceptionHandler(const uiport::Describable* sender, const std::exception& e) {
  try {
    WithActivityLog([&](THandleExceptions& s) {
      TDatHERecType r;
      r.time = s.env().Now();
      r.exception = &e;
      r.sender = sender;
      s.WriteEventRecord(r);
    });
  } catch (...) {
    // Called for an exception already being handled: nothing may escape the handler.
  }
}

void SetApplicationExceptionHandler(AppExceptionHandler handler) {
  ServiceSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.handler_mu);
  slot.app_handler = std::move(handler);
}

void HandleApplicationException(const uiport::Describable* sender, const std::exception& e) {
  AppExceptionHandler handler;
  {
    ServiceSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.handler_mu);
    handler = slot.app_handler;
  }
  try {
    if (handler) handler(sender, e);
  } catch (...) {
    // The program's own handler must not end the process it reports on.
  }
}

}  // namespace inxbld::log
