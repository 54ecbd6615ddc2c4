// Byte-range write locks kept inside this process, for files whose file system takes no record
// locks (PosixFile falls back to them there). A range held by one owner (a File) cannot be taken
// by another owner of the same file (device, inode) until it is released; only this process's
// owners take part, exactly as with the share-mode table of share_lock.h.
//
// Invariant: no two owners hold overlapping ranges of one file. An owner may hold overlapping
// ranges itself. Thread safety: all functions may be called from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace inxbld::platform {

// Takes [offset, offset + length) of file (dev, ino) for owner. True when taken (also when the
// owner already holds it); false when another owner holds part of it and !wait. With wait,
// blocks until no other owner holds any of it. Precondition: length > 0.
bool LockLocalRange(dev_t dev, ino_t ino, const void* owner, uint64_t offset, uint64_t length,
                    bool wait);

// Releases owner's ranges of file (dev, ino) that lie inside [offset, offset + length).
void UnlockLocalRange(dev_t dev, ino_t ino, const void* owner, uint64_t offset, uint64_t length);

// Releases every range owner holds (the owner is going away).
void ReleaseLocalRanges(const void* owner);

}  // namespace inxbld::platform
