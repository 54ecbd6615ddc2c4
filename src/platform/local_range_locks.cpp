/*
 * Keeps one process-wide table of held byte ranges keyed by device, inode and owner, guarded by a
 * single mutex. Blocked lockers sleep on one condition variable. LockLocalRange appends an entry
 * only after finding no overlap with another owner's ranges. UnlockLocalRange and
 * ReleaseLocalRanges erase entries and then wake every waiter so each rechecks.
 */
#include "platform/local_range_locks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace inxbld::platform {

namespace {

struct Held {
  dev_t dev;
  ino_t ino;
  const void* owner;
  uint64_t offset, length;
};

std::mutex mu;
std::condition_variable released;

std::vector<Held>& Table() {
  // Allocated and never freed, so the table stays usable during static destruction.
  static auto* held = new std::vector<Held>();
  return *held;
}

// Half-open overlap test: [0, 10) and [10, 15) do not overlap, because 10 < 10 is false.
bool HeldByOther(dev_t dev, ino_t ino, const void* owner, uint64_t offset, uint64_t length) {
  for (const Held& h : Table())
    if (h.dev == dev && h.ino == ino && h.owner != owner && h.offset < offset + length &&
        offset < h.offset + h.length)
      return true;
  return false;
}

}  // namespace

bool LockLocalRange(dev_t dev, ino_t ino, const void* owner, uint64_t offset, uint64_t length,
                    bool wait) {
  std::unique_lock<std::mutex> lock(mu);
  while (HeldByOther(dev, ino, owner, offset, length)) {
    if (!wait) return false;
    // wait releases mu while asleep. The loop rechecks because a wake may come from another file
    // or a range that still overlaps.
    released.wait(lock);
  }
  // A repeated lock by the same owner appends another entry; UnlockLocalRange removes all matching
  // entries at once.
  Table().push_back({dev, ino, owner, offset, length});
  return true;
}

void UnlockLocalRange(dev_t dev, ino_t ino, const void* owner, uint64_t offset, uint64_t length) {
  {
    std::lock_guard<std::mutex> lock(mu);
    std::erase_if(Table(), [&](const Held& h) {
      // Only entries wholly inside the given range go. Holding [0, 10) and unlocking [5, 10)
      // releases nothing.
      return h.dev == dev && h.ino == ino && h.owner == owner && h.offset >= offset &&
             h.offset + h.length <= offset + length;
    });
  }
  // Notified after mu is released, so woken waiters can take it at once.
  released.notify_all();
}

void ReleaseLocalRanges(const void* owner) {
  {
    std::lock_guard<std::mutex> lock(mu);
    std::erase_if(Table(), [&](const Held& h) { return h.owner == owner; });
  }
  released.notify_all();
}

}  // namespace inxbld::platform
