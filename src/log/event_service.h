// The process-wide event service and the free reporting operations the rest of the product
// calls: HandleEvent, LogEvent, LogText, LogTimedText and LogRecord. While no service exists
// (before StartActivityLog, after StopActivityLog) they do nothing; they never raise.
//
// StartActivityLog also installs ApplicationExceptionHandler as the application's exception
// handler: the windowing layer hands every exception that reaches its message loop to
// HandleApplicationException, which calls the installed handler (nothing is shown to the user).
//
// Thread safety: every operation may be called from any thread; one process-wide lock keeps the
// service alive while a record is written, so StopActivityLog cannot free it mid-record.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "install/installation_folders.h"
#include "log/activity_log.h"
#include "log/event_record.h"
#include "uiport/form_registry.h"
#include "uiport/object_description.h"

namespace inxbld::log {

// Creates the service over the process's installation folders and forms registry when none
// exists (does nothing when the installation folders have not been started), then sets its log
// name. A later call only renames the log for the following records.
void StartActivityLog(const std::string& log_name);
// The same over given folders and screen, which must outlive the service.
void StartActivityLog(const std::string& log_name, install::InstallationFolders& folders,
                      uiport::FormRegistry& screen);
// Frees the service and uninstalls its application exception handler.
void StopActivityLog();
bool ActivityLogStarted();

// Runs f with the service under the process-wide lock; false (f not run) when there is none.
bool WithActivityLog(const std::function<void(THandleExceptions&)>& f);

void HandleEvent(const uiport::Describable* sender, const std::string& tag,
                 const std::string& detail, const std::exception* exception);
void LogEvent(const std::string& tag, const std::string& detail);
void LogText(const std::string& text);
void LogTimedText(const std::string& text);
void LogRecord(const TDatHERecType& record);

// The application's exception handler: one event with empty tag and detail, the exception and
// the sender. Errors are swallowed; nothing is shown.
void ApplicationExceptionHandler(const uiport::Describable* sender, const std::exception& e);

using AppExceptionHandler =
    std::function<void(const uiport::Describable* sender, const std::exception& e)>;
// Replaces the application's exception handler (empty: none).
void SetApplicationExceptionHandler(AppExceptionHandler handler);
// Called by the message loop for an exception that reached it; does nothing without a handler.
void HandleApplicationException(const uiport::Describable* sender, const std::exception& e);

}  // namespace inxbld::log
