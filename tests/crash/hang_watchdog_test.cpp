#include "crash/hang_watchdog.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace inxbld::crash {
namespace {

TEST(HangWatchdogTest, ReportsOncePerHangAfterTheTimeOut) {
  platform::TestEnv env;
  env.SetTickCount(1000);
  std::vector<uint32_t> reports;
  HangWatchdog watchdog(env, [&](uint32_t hung_ms) { reports.push_back(hung_ms); });

  env.SetTickCount(1000 + 29999);
  EXPECT_FALSE(watchdog.Check(30000));
  env.SetTickCount(1000 + 30000);
  EXPECT_TRUE(watchdog.Check(30000));
  env.SetTickCount(1000 + 90000);
  EXPECT_FALSE(watchdog.Check(30000));  // the same hang
  EXPECT_EQ(reports, (std::vector<uint32_t>{30000}));

  watchdog.Beat();  // the main thread is back: the next hang is reported again
  EXPECT_FALSE(watchdog.Check(30000));
  env.SetTickCount(1000 + 90000 + 45000);
  EXPECT_TRUE(watchdog.Check(30000));
  EXPECT_EQ(reports, (std::vector<uint32_t>{30000, 45000}));
}

TEST(HangWatchdogTest, TickCountWrapIsNoHang) {
  platform::TestEnv env;
  env.SetTickCount(0xFFFFFF00u);
  int reports = 0;
  HangWatchdog watchdog(env, [&](uint32_t) { ++reports; });
  env.SetTickCount(0x100);  // 512 ms later, past the wrap
  EXPECT_FALSE(watchdog.Check(1000));
  env.SetTickCount(0xFFFFFF00u + 1000);
  EXPECT_TRUE(watchdog.Check(1000));
  EXPECT_EQ(reports, 1);
}

// A report that raises stays inside the watchdog, and its hang still counts as reported.
TEST(HangWatchdogTest, ReportThatRaisesDoesNotEscape) {
  platform::TestEnv env;
  int calls = 0;
  HangWatchdog watchdog(env, [&](uint32_t) {
    ++calls;
    throw std::runtime_error("log gone");
  });
  env.SetTickCount(env.TickCount() + 5000);
  bool reported = false;
  try {
    reported = watchdog.Check(1000);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the report's exception escaped: " << e.what();
  }
  EXPECT_TRUE(reported);
  EXPECT_FALSE(watchdog.Check(1000));  // the same hang
  EXPECT_EQ(calls, 1);
}

TEST(HangWatchdogTest, PauseBetweenLooks) {
  EXPECT_EQ(HangWatchdog::PauseFor(1000), 100u);
  EXPECT_EQ(HangWatchdog::PauseFor(50), 10u);
  EXPECT_EQ(HangWatchdog::PauseFor(120000), 1000u);
}

TEST(HangWatchdogTest, WatcherThreadLooksAndStops) {
  // The fake clock advances by each pause, so the watcher's own pauses make the hang.
  platform::TestEnv env;
  std::atomic<int> reports{0};
  HangWatchdog watchdog(env, [&](uint32_t) { ++reports; });
  watchdog.Start(1000);
  while (reports.load() == 0) std::this_thread::yield();
  watchdog.Stop();
  EXPECT_FALSE(watchdog.Running());
  EXPECT_EQ(reports.load(), 1);
  EXPECT_GE(env.TotalSleptMs(), 1000u);
}

}  // namespace
}  // namespace inxbld::crash
