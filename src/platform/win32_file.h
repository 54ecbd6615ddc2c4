// Win32File: an open file of Win32Env. Owns its handle, opened by CreateFileW with the share
// flags that our share modes stand for, so Windows itself enforces them between handles and
// processes; closing the handle ends them.
//
// Byte-range locks are LockFileEx exclusive locks. Windows refuses to lock a range again
// through the handle that holds it and unlocks only ranges exactly as they were locked; our
// contract (env.h) is that re-locking what this File holds succeeds and that unlocking
// releases every held range inside the given one. So the File keeps the ranges it holds and
// locks only the parts of a request it does not hold yet.
// Thread safety: distinct files are independent; Read/Write carry their own offsets and may be
// called from several threads; Append assumes one appender, LockRange/UnlockRange one caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

namespace inxbld::platform {

class Win32File : public File {
 public:
  // Takes ownership of handle (a HANDLE from CreateFileW).
  Win32File(void* handle, std::string path, AccessMode access);
  ~Win32File() override;

  Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override;
  Status Write(uint64_t offset, const char* data, size_t n) override;
  Status Append(const char* data, size_t n) override;
  Status Sync() override;
  Status Size(uint64_t* size) override;
  Status Truncate(uint64_t size) override;
  Status LockRange(uint64_t offset, uint64_t length, bool wait) override;
  Status UnlockRange(uint64_t offset, uint64_t length) override;
  const std::string& Path() const override { return path_; }

 private:
  struct Range {
    uint64_t offset, length;
  };
  Status CheckWritable();
  Status CheckLockRange(uint64_t offset, uint64_t length);

  void* handle_;
  std::string path_;
  AccessMode access_;
  // Ranges locked through this handle, each exactly as LockFileEx took it; never overlapping.
  std::vector<Range> held_;
};

}  // namespace inxbld::platform
