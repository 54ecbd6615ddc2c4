// Threads, clock, operating-system facts, names and random numbers of the real Env.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <set>
#include <vector>

#include "platform/date_time_conv.h"
#include "platform/env.h"

namespace inxbld::platform {
namespace {

// Day 0 is the epoch and earlier days are negative. The case two months into the year that begins
// with day 2 expects 2 + 31 + 28 = 61, so that year gets no leap day. In the leap years, the end
// of the second month lies 31 + 28 = 59 days after the year's first day.
TEST(DateTimeConversion, CountsDaysFromThe1899Epoch) {
  struct Case {
    int y, m, d;
    long days;
  } cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 29, -1}, {1900, 1, 1, 2},      {1900, 3, 1, 61},
      {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {2000, 2, 29, 36585}, {2024, 2, 29, 45351},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysSince1899(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(DateTimeConversion, TimeOfDayIsTheFraction) {
  std::tm tm = {};
  // tm_year counts from 1900 and tm_mon from zero, so this is the same day as the last conversion
  // case (45351).
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 1;
  tm.tm_mday = 29;
  tm.tm_hour = 18;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // 18 of 24 hours adds a fraction of 0.75 to the day count.
  EXPECT_DOUBLE_EQ(ToDateTime(tm, 0), 45351.75);
  // The second argument adds 500 / 1000 seconds, taken as a fraction of the 86400 seconds in a
  // day.
  EXPECT_DOUBLE_EQ(ToDateTime(tm, 500), 45351.75 + 0.5 / 86400.0);
}

TEST(Clock, NowIsLocalTimeAndTicksDoNotGoBack) {
  Env* env = Env::Default();
  const std::time_t t = std::time(nullptr);
  const DateTime expected = LocalDateTime(t, 0);
  // The tolerance is 5 seconds, expressed in days.
  EXPECT_NEAR(env->Now(), expected, 5.0 / 86400.0);

  uint32_t last = env->TickCount();
  for (int i = 0; i < 1000; ++i) {
    const uint32_t now = env->TickCount();
    // The unsigned difference stays small across the wrap; last 0xFFFFFFF0 and now 0x10 give 32.
    EXPECT_LE(static_cast<uint32_t>(now - last), 1000u);  // forward, modulo 2^32
    last = now;
  }
}

TEST(Threads, IdsAndStartedThreads) {
  Env* env = Env::Default();
  const uint32_t main_id = env->MainThreadId();
  EXPECT_EQ(env->CurrentThreadId(), main_id) << "tests run on the main thread";

  std::atomic<uint32_t> seen_id{0}, seen_main{0};
  // Both IDs are read on the started thread; Join makes its writes visible before the checks.
  auto thread = env->StartThread([&] {
    seen_id = env->CurrentThreadId();
    seen_main = env->MainThreadId();
  });
  thread->Join();
  EXPECT_NE(seen_id.load(), 0u);
  EXPECT_NE(seen_id.load(), main_id);
  // MainThreadId gives the same value on any thread.
  EXPECT_EQ(seen_main.load(), main_id);

  std::atomic<int> ran{0};
  { auto joined_on_destruction = env->StartThread([&] { ran = 1; }); }
  EXPECT_EQ(ran.load(), 1);
}

TEST(SystemFacts, OsVersionAndNames) {
  Env* env = Env::Default();
  const OsVersion os = env->GetOsVersion();
  // Both platforms report the same platform id.
  EXPECT_EQ(os.platform_id, 2u);
  EXPECT_GT(os.major, 0u);
#ifdef _WIN32
  EXPECT_GE(os.major, 5u);  // the kernel's own numbers, whatever the program's manifest says
#else
  EXPECT_EQ(os.service_pack, "Linux");
#endif

  const std::string user = env->UserName();
  EXPECT_FALSE(user.empty());
  // Each name must be non-empty and at most 255 characters.
  EXPECT_LE(user.size(), 255u);
  const std::string computer = env->ComputerName();
  EXPECT_FALSE(computer.empty());
  EXPECT_LE(computer.size(), 255u);
}

TEST(Random, StaysBelowTheLimitAndCoversTheRange) {
  Env* env = Env::Default();
  // Random(n) returns a value below n, so a limit of 1 leaves only 0.
  EXPECT_EQ(env->Random(1), 0u);
  std::set<uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t r = env->Random(7);
    ASSERT_LT(r, 7u);
    seen.insert(r);
  }
  // 2000 draws must produce all seven values from 0 to 6.
  EXPECT_EQ(seen.size(), 7u);

  // Several threads at once share one generator safely.
  std::vector<std::unique_ptr<Thread>> threads;
  std::atomic<int> out_of_range{0};
  for (int t = 0; t < 4; ++t) {
    threads.push_back(env->StartThread([&] {
      for (int i = 0; i < 1000; ++i) {
        if (env->Random(1000) >= 1000) ++out_of_range;
      }
    }));
  }
  // Clearing destroys each Thread, which waits for it, so the count is final when it is read.
  threads.clear();
  EXPECT_EQ(out_of_range.load(), 0);
}

}  // namespace
}  // namespace inxbld::platform
