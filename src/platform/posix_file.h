// PosixFile: an open file of PosixEnv. Owns its descriptor and its share-mode claim; the
// destructor ends the claim, then closes. Writes through a read-only handle fail with
// kErrorAccessDenied. Thread safety: distinct files are independent; calls on one file may come
// from several threads (pread/pwrite carry their own offsets), except Append, which assumes one
// appender at a time, and LockRange/UnlockRange, which assume one caller at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/share_lock.h"

namespace inxbld::platform {

class PosixFile : public File {
 public:
  // Takes ownership of fd and claim (which must be a claim on fd).
  PosixFile(int fd, std::string path, AccessMode access, std::unique_ptr<ShareClaim> claim);
  ~PosixFile() override;

  Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override;
  Status Write(uint64_t offset, const char* data, size_t n) override;
  Status Append(const char* data, size_t n) override;
  Status Sync() override;
  Status Size(uint64_t* size) override;
  Status Truncate(uint64_t size) override;
  // Open-file-description write locks (F_OFD_SETLK/F_OFD_SETLKW): they belong to this File's
  // descriptor, so two Files of one process exclude each other just as two processes do, and
  // every lock ends when the descriptor closes (a crashed holder releases its range). Where the
  // file system takes no record locks, the ranges are kept in local_range_locks.h instead: the
  // Files of this process still exclude each other, other processes are not seen.
  Status LockRange(uint64_t offset, uint64_t length, bool wait) override;
  Status UnlockRange(uint64_t offset, uint64_t length) override;
  const std::string& Path() const override { return path_; }

 private:
  Status CheckWritable();
  Status CheckLockRange(uint64_t offset, uint64_t length);

  int fd_;
  std::string path_;
  AccessMode access_;
  std::unique_ptr<ShareClaim> claim_;
  bool local_locks_ = false;  // some range went to the in-process table
  dev_t dev_ = 0;             // the file's identity there, set with local_locks_
  ino_t ino_ = 0;
};

}  // namespace inxbld::platform
