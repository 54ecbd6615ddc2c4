/*
 * Tests the parts of the log header: the tick-count breakdown, the thread text, the run and
 * first-write tags, and the version text read from an executable.
 */
#include "log/log_header.h"

#include <gtest/gtest.h>

#include "log/log_fixture.h"

namespace inxbld::log {
namespace {

TEST(LogHeaderTest, TickCountLine) {
  struct Case {
    uint32_t ticks;
    const char* expected;
  };
  // 93784005 ms splits into 1 day, 2 h, 3 min, 4 s and 5 ms, and the raw count is printed again at
  // the end.
  const Case cases[] = {
      {0, "TC: 0 0:0:0(0) 0"},
      {93784005, "TC: 1 2:3:4(5) 93784005"},
      {2147483647u, "TC: 24 20:31:23(647) 2147483647"},
      // Past 2^31-1 the count reads negative and so do its parts.
      {2147483648u, "TC: -24 -20:-31:-23(-648) -2147483648"},
      {4294967295u, "TC: 0 0:0:0(-1) -1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTickCount(c.ticks), c.expected) << c.ticks;
}

TEST(LogHeaderTest, ThreadInfoOnlyForSharedLibraries) {
  testing::FixedEnv env;
  EXPECT_EQ(ThreadInfoText(env, false), "");
  EXPECT_EQ(ThreadInfoText(env, true), "(c:4660,1234 m:4660,1234)");
}

TEST(LogHeaderTest, TagsUseTheClockAndMainThread) {
  testing::FixedEnv env;
  env.SetNow(testing::At(2026, 12, 8, 21, 14, 58, 999));
  // The run tag joins the clock's date and time, the main thread id 4660 and FixedEnv's fixed
  // random value.
  EXPECT_EQ(MakeRunTag(env), " ** 08122026_211458_4660_123456");
  EXPECT_EQ(MakeFirstWriteTag(env), " FirstWrite 08122026_211458 ");
}

TEST(LogHeaderTest, VersionTextFromTheExecutablesVersionRecord) {
  testing::FixedEnv env;
  const std::string exe = env.ExecutableFileName();  // this test binary, stamped 2.0.18000.0
  EXPECT_EQ(MakeVersionText(env, exe, exe, false), " v2.0.18000.0");
  EXPECT_EQ(MakeVersionText(env, exe, exe, true), " v2.0.18000.0");
  // A path with no readable version record gives an empty text rather than a failure.
  EXPECT_EQ(MakeVersionText(env, "/nonexistent/VlrBldInx", exe, false), "");
}

}  // namespace
}  // namespace inxbld::log
