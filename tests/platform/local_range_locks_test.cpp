// The in-process range locks that stand in for record locks on file systems without them:
// owners of one file exclude each other on overlapping ranges only, a waiter is granted the
// range once it is released, and a departing owner lets go of everything.
#include "platform/local_range_locks.h"

#include <gtest/gtest.h>

#include <thread>

namespace inxbld::platform {
namespace {

// A file identity no real file shares with the other tests.
constexpr dev_t kDev = 0x7e57;
constexpr ino_t kIno = 42;

TEST(LocalRangeLocksTest, OwnersExcludeEachOtherOnOverlapsOnly) {
  int a = 0, b = 0;
  struct Case {
    const char* name;
    uint64_t offset, length;
    bool b_admitted;
  };
  const Case cases[] = {
      {"same range", 100, 10, false},
      {"overlapping the start", 95, 6, false},
      {"overlapping the end", 109, 5, false},
      {"containing it", 0, 1000, false},
      {"just before", 90, 10, true},
      {"just after", 110, 1, true},
  };
  ASSERT_TRUE(LockLocalRange(kDev, kIno, &a, 100, 10, false));
  EXPECT_TRUE(LockLocalRange(kDev, kIno, &a, 100, 10, false));  // its own range again
  for (const Case& c : cases) {
    EXPECT_EQ(LockLocalRange(kDev, kIno, &b, c.offset, c.length, false), c.b_admitted) << c.name;
    UnlockLocalRange(kDev, kIno, &b, c.offset, c.length);
  }
  EXPECT_TRUE(LockLocalRange(kDev, kIno + 1, &b, 100, 10, false));  // another file
  UnlockLocalRange(kDev, kIno, &a, 100, 10);
  EXPECT_TRUE(LockLocalRange(kDev, kIno, &b, 100, 10, false));
  ReleaseLocalRanges(&b);
  EXPECT_TRUE(LockLocalRange(kDev, kIno + 1, &a, 100, 10, false));
  ReleaseLocalRanges(&a);
}

TEST(LocalRangeLocksTest, WaiterIsGrantedTheRangeWhenItsOwnerGoes) {
  int a = 0, b = 0;
  ASSERT_TRUE(LockLocalRange(kDev, kIno, &a, 7, 1, false));
  bool granted = false;
  std::thread waiter([&] { granted = LockLocalRange(kDev, kIno, &b, 7, 1, true); });
  ReleaseLocalRanges(&a);
  waiter.join();
  EXPECT_TRUE(granted);
  EXPECT_FALSE(LockLocalRange(kDev, kIno, &a, 7, 1, false));
  ReleaseLocalRanges(&b);
}

}  // namespace
}  // namespace inxbld::platform
