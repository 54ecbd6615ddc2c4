/*
 * Implements the watchdog. Beat stamps the tick count and clears reported_. The thread started by
 * Start sleeps PauseFor(timeout) between calls to Check, which reports once per hang. Stop sets
 * stop_ and joins the thread.
 */
#include "crash/hang_watchdog.h"

#include <algorithm>

namespace inxbld::crash {

HangWatchdog::HangWatchdog(platform::Env& env, std::function<void(uint32_t)> report)
    : env_(env), report_(std::move(report)) {
  last_beat_ = env_.TickCount();
}

HangWatchdog::~HangWatchdog() { Stop(); }

void HangWatchdog::Beat() {
  last_beat_ = env_.TickCount();
  reported_ = false;
}

bool HangWatchdog::Check(uint32_t timeout_ms) {
  // A beat at 0xFFFFFF00 and a current tick of 0x100 give 0x200, so 512 ms.
  const uint32_t since = env_.TickCount() - last_beat_.load();  // wraps correctly
  // reported_ is set only after the time-out has passed, because the comparison runs first.
  if (since < timeout_ms || reported_.exchange(true)) return false;
  try {
    if (report_) report_(since);
  } catch (...) {
    // Runs on the watchdog's thread, where an escaping exception would end the process.
  }
  return true;
}

uint32_t HangWatchdog::PauseFor(uint32_t timeout_ms) {
  // 60000 gives 1000 (capped from 6000), and 50 gives 10.
  return std::clamp<uint32_t>(timeout_ms / 10, 10, 1000);
}

void HangWatchdog::Start(uint32_t timeout_ms) {
  Stop();
  Beat();
  stop_ = false;
  const uint32_t pause = PauseFor(timeout_ms);
  thread_ = env_.StartThread([this, timeout_ms, pause] {
    while (!stop_.load()) {
      env_.SleepMs(pause);
      // stop_ is checked again after the pause, so a Stop during the sleep does not report.
      if (!stop_.load()) Check(timeout_ms);
    }
  });
}

void HangWatchdog::Stop() {
  stop_ = true;
  if (thread_) {
    thread_->Join();
    thread_.reset();
  }
}

}  // namespace inxbld::crash
