// Watches the main thread for hangs: the main thread beats (Beat) at every turn of its message
// loop, and a watcher thread looks (Check) a few times per time-out; when no beat has come for
// the time-out, the hang is reported once, and again only after the next beat.
//
// Time comes from Env::TickCount and the watcher's pauses from Env::SleepMs, so tests drive
// Check with a fake clock. Thread safety: Beat, Check, Start and Stop may be called from any
// thread; Start and Stop not concurrently with each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/env.h"

namespace inxbld::crash {

class HangWatchdog {
 public:
  // report receives the milliseconds since the last beat. env must outlive the watchdog.
  HangWatchdog(platform::Env& env, std::function<void(uint32_t hung_ms)> report);
  ~HangWatchdog();  // stops the watcher

  void Beat();
  // One look at the heartbeat; true when it reported a hang.
  bool Check(uint32_t timeout_ms);

  // Starts the watcher thread (the time-out counts from now); a running one is restarted.
  void Start(uint32_t timeout_ms);
  // Stops and joins the watcher; returns after at most one pause.
  void Stop();
  bool Running() const { return thread_ != nullptr; }

  // The watcher's pause between looks: a tenth of the time-out, within 10 ms .. 1000 ms.
  static uint32_t PauseFor(uint32_t timeout_ms);

 private:
  platform::Env& env_;
  std::function<void(uint32_t)> report_;
  std::atomic<uint32_t> last_beat_{0};
  std::atomic<bool> reported_{false};
  std::atomic<bool> stop_{false};
  std::unique_ptr<platform::Thread> thread_;
};

}  // namespace inxbld::crash
