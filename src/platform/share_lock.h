// Windows share modes on POSIX: who may open a file while others hold it.
//
// A claim is recorded twice:
//  * in a process-wide table keyed by (device, inode), because two opens inside one process
//    must refuse each other even where the file system has no usable record locks;
//  * as open-file-description record locks (fcntl F_OFD_*) on single bytes far beyond any data,
//    so that other processes see it. Claims are read locks only, so that a descriptor opened
//    for reading can hold them; byte roles (offset kShareLockBase + n):
//        +0 open        held by every open
//        +1 deny-write  held by kDenyWrite and kExclusive opens
//        +2 writer      held by every open for writing
//        +3 exclusive   held by kExclusive opens
//    A new open is refused when a write lock on a byte could not be placed (F_OFD_GETLK): on
//    "exclusive" always, on "open" for an exclusive open, on "deny-write" for a writer, on
//    "writer" for a kDenyWrite open. Probing and claiming happen while holding flock(LOCK_EX)
//    on the file (the gate), so two processes cannot both pass their probes.
// A claim ends when its ShareClaim is destroyed (the locks also end when the descriptor
// closes). Thread safety: all functions may be called from any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"

namespace inxbld::platform {

inline constexpr off_t kShareLockBase = static_cast<off_t>(kReservedLockBase);

// One open's claim. Destroying it removes the table entry and the record locks; it must go
// before its descriptor is closed.
class ShareClaim {
 public:
  ShareClaim(int fd, dev_t dev, ino_t ino, AccessMode access, ShareMode share)
      : fd_(fd), dev_(dev), ino_(ino), access_(access), share_(share) {}
  ~ShareClaim();
  ShareClaim(const ShareClaim&) = delete;
  ShareClaim& operator=(const ShareClaim&) = delete;

 private:
  int fd_;
  dev_t dev_;
  ino_t ino_;
  AccessMode access_;
  ShareMode share_;
};

// Claims fd (an open descriptor of path) for access under share. On conflict fails with
// kErrorSharingViolation and claims nothing. The claim must be destroyed before fd is closed.
Status ClaimShare(int fd, const std::string& path, AccessMode access, ShareMode share,
                  std::unique_ptr<ShareClaim>* out);

// True for the errno values of a file system that takes no record locks (fcntl F_OFD_*), or
// like some network file systems not on this descriptor; callers then fall back to
// in-process bookkeeping.
bool RecordLocksUnsupported(int err);

// Runs action while no new claim on path can be decided, provided nobody (in this process or
// another) holds path open; otherwise fails with kErrorSharingViolation without running it.
// A path that cannot be opened for probing (a folder, no permission) is checked against this
// process's table only.
Status WithFileUnused(const std::string& path, const std::function<Status()>& action);

}  // namespace inxbld::platform
