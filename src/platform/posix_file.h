// PosixFile: an open file of PosixEnv. Owns its descriptor and its share-mode claim; the
// destructor ends the claim, then closes. Writes through a read-only handle fail with
// kErrorAccessDenied. Thread safety: distinct files are independent; calls on one file may come
// from several threads (pread/pwrite carry their own offsets), except Append, which assumes one
// appender at a time.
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
  // every lock ends when the descriptor closes (a crashed holder releases its range).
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
};

}  // namespace inxbld::platform
