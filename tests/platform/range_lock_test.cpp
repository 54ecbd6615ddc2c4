// Byte-range locks of File: two handles of one process exclude each other, as does a second
// process (platform_holder); locks end with unlock or close; the share-mode bytes and bad
// ranges are refused; a held lock leaves the share modes as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/env.h"
#include "holder_process.h"
#include "support/temp_dir.h"

namespace inxbld::platform {
namespace {

using testing::HolderProcess;
using testing::TempDir;

// Every test locks this byte, the one after it or both.
constexpr uint64_t kByte = 0x7fff'fffe'0000'0000;  // far beyond data, below the reserved bytes

// Each test gets a fresh temporary directory holding items.adt with the text "rows"; the members
// must stay in this order because path is initialized from dir.WriteFile, and members are
// initialized in declaration order.
class RangeLockTest : public ::testing::Test {
 protected:
  // Opens the existing file; a failed open is only an EXPECT, so the test goes on and the caller
  // gets a null handle.
  std::unique_ptr<File> Open(AccessMode access = AccessMode::kReadWrite,
                             ShareMode share = ShareMode::kShared) {
    std::unique_ptr<File> f;
    Status s = env->OpenFile(path, access, share, Disposition::kOpenExisting, &f);
    EXPECT_TRUE(s.ok()) << s.ToString();
    return f;
  }

  Env* env = Env::Default();
  TempDir dir;
  std::string path = dir.WriteFile("items.adt", "rows");
};

TEST_F(RangeLockTest, TwoHandlesOfOneProcessExcludeEachOther) {
  std::unique_ptr<File> a = Open(), b = Open();
  ASSERT_TRUE(a->LockRange(kByte, 1, false).ok());
  // A handle that locks a byte it already holds is not refused by its own lock.
  EXPECT_TRUE(a->LockRange(kByte, 1, false).ok());  // already held by this handle
  EXPECT_EQ(b->LockRange(kByte, 1, false).code(), kErrorLockViolation);
  // The refusal's code is also left as the environment's last error.
  EXPECT_EQ(env->LastError(), kErrorLockViolation);
  EXPECT_TRUE(b->LockRange(kByte + 1, 1, false).ok());  // a disjoint byte is free

  ASSERT_TRUE(a->UnlockRange(kByte, 1).ok());
  EXPECT_TRUE(b->LockRange(kByte, 1, false).ok());
  // The roles are now swapped: b holds the byte and a is refused.
  EXPECT_EQ(a->LockRange(kByte, 1, false).code(), kErrorLockViolation);
  b.reset();  // closing ends every lock of the handle
  // Length 2 covers kByte and kByte + 1, both of which b held, so success shows that closing b
  // released both its locks.
  EXPECT_TRUE(a->LockRange(kByte, 2, false).ok());
}

TEST_F(RangeLockTest, WaitingLockIsGrantedWhenTheHolderUnlocks) {
  std::unique_ptr<File> a = Open(), b = Open();
  ASSERT_TRUE(a->LockRange(kByte, 1, false).ok());
  // The sentinel stays in place if the thread never assigns, so a waiter that never ran fails with
  // "not run".
  Status waited = Status::Error(kErrorInvalidHandle, "not run");
  std::thread waiter([&] { waited = b->LockRange(kByte, 1, true); });
  // The unlock may come before or after the waiter starts asking; either order must end with the
  // waiter granted.
  ASSERT_TRUE(a->UnlockRange(kByte, 1).ok());
  waiter.join();
  EXPECT_TRUE(waited.ok()) << waited.ToString();
  // The waiter's handle b still holds the byte after the thread ends.
  EXPECT_EQ(a->LockRange(kByte, 1, false).code(), kErrorLockViolation);
}

TEST_F(RangeLockTest, RefusesBadRangesAndReadOnlyHandles) {
  struct Case {
    const char* name;
    uint64_t offset, length;
    uint32_t code;
  };
  // Each case is refused by both LockRange and UnlockRange. One byte of overlap with the
  // share-mode bytes is enough, and kByte + UINT64_MAX overflows 64 bits.
  const Case cases[] = {
      {"empty range", kByte, 0, kErrorInvalidParameter},
      {"share-mode byte", kReservedLockBase, 1, kErrorInvalidParameter},
      {"reaching the share-mode bytes", kReservedLockBase - 1, 2, kErrorInvalidParameter},
      {"wrapping around", kByte, UINT64_MAX, kErrorInvalidParameter},
  };
  std::unique_ptr<File> f = Open();
  for (const Case& c : cases) {
    EXPECT_EQ(f->LockRange(c.offset, c.length, false).code(), c.code) << c.name;
    EXPECT_EQ(f->UnlockRange(c.offset, c.length).code(), c.code) << c.name;
  }
  // Only LockRange is checked on the read-only handle.
  std::unique_ptr<File> reader = Open(AccessMode::kRead);
  EXPECT_EQ(reader->LockRange(kByte, 1, false).code(), kErrorAccessDenied);
}

TEST_F(RangeLockTest, HeldLockLeavesShareModesAlone) {
  std::unique_ptr<File> a = Open();
  ASSERT_TRUE(a->LockRange(kByte, 1, false).ok());
  std::unique_ptr<File> more;
  // A second shared read-write open is admitted while a holds the lock.
  EXPECT_TRUE(env->OpenFile(path, AccessMode::kReadWrite, ShareMode::kShared,
                            Disposition::kOpenExisting, &more).ok());
  // This must close before the exclusive open below, which any other open handle would refuse.
  more.reset();
  ASSERT_TRUE(a->UnlockRange(kByte, 1).ok());
  a.reset();
  std::unique_ptr<File> only;
  // Only after both handles are closed: success shows that neither the lock nor its release left a
  // share claim behind.
  EXPECT_TRUE(env->OpenFile(path, AccessMode::kReadWrite, ShareMode::kExclusive,
                            Disposition::kOpenExisting, &only).ok());
}

TEST_F(RangeLockTest, SecondProcessAndThisOneExcludeEachOther) {
  // The holder takes the byte as decimal text.
  const std::string byte = std::to_string(kByte);
  {
    HolderProcess other(path, "write", "shared", byte);
    ASSERT_EQ(other.answer(), "holding");
    std::unique_ptr<File> f = Open();
    EXPECT_EQ(f->LockRange(kByte, 1, false).code(), kErrorLockViolation);
    EXPECT_TRUE(f->LockRange(kByte + 1, 1, false).ok());
    other.Release();  // the holder exits: its lock ends with it
    EXPECT_TRUE(f->LockRange(kByte, 1, false).ok());
  }
  // The roles are reversed: the inner f was closed at the end of the block, so this handle starts
  // with no locks.
  std::unique_ptr<File> f = Open();
  ASSERT_TRUE(f->LockRange(kByte, 1, false).ok());
  HolderProcess other(path, "write", "shared", byte);
  // A refused holder answers with "refused" followed by the numeric error code.
  EXPECT_EQ(other.answer(), "refused " + std::to_string(kErrorLockViolation));
}

}  // namespace
}  // namespace inxbld::platform
