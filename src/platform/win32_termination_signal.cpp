// Termination requests on Windows: the console control events. Ctrl+C arrives as "SIGINT";
// Ctrl+Break, closing the console window, logging off and shutting down arrive as "SIGTERM",
// the names the POSIX build reports, so the log reads the same on both.
//
// The system calls the handler on a thread of its own. For Ctrl+C and Ctrl+Break the handler
// only passes the request on. For the other events the process ends as soon as the handler
// returns, so it waits there (Windows allows a few seconds) to give the program time to stop.
#include "platform/win32_api.h"

#include <atomic>

#include "platform/termination_signal.h"
#include "platform/win32_error.h"

namespace inxbld::platform {
namespace {

HANDLE g_requested = nullptr;  // manual-reset event, set when a request arrived
std::atomic<DWORD> g_event{CTRL_C_EVENT};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  g_event.store(event);
  SetEvent(g_requested);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

Status BlockTerminationSignals() {
  if (g_requested == nullptr) g_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (g_requested == nullptr) return LastWin32Error("termination signals");
  if (!SetConsoleCtrlHandler(&OnConsoleEvent, TRUE)) return LastWin32Error("termination signals");
  return Status::Ok();
}

std::string WaitForTerminationSignal() {
  if (g_requested != nullptr) WaitForSingleObject(g_requested, INFINITE);
  return g_event.load() == CTRL_C_EVENT ? "SIGINT" : "SIGTERM";
}

}  // namespace inxbld::platform
