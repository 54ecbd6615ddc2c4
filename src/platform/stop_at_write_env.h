// StopAtWriteEnv: an Env that ends the process, there and then, at the Nth write (File::Write
// or File::Append) to any file it opened. The end is a real stop: std::_Exit, so no destructor
// runs, nothing is flushed or synced, and the files hold exactly what the operating system was
// given before that write. The Nth write itself never happens.
//
// Test-only: the engine tests run it in child processes, and the local engine wraps its Env in
// one when its settings ask for it ([TEST] STOP_AT_WRITE), so that a whole program can be
// stopped at any of its engine writes. Thread safety: the counter is atomic; files opened
// through the wrapper must not outlive it.
#pragma once

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/env_wrapper.h"

namespace inxbld::platform {

class StopAtWriteEnv : public EnvWrapper {
 public:
  static constexpr int kStoppedExitCode = 86;

  // stop_at: the 1-based number of the write that ends the process; 0 never stops.
  explicit StopAtWriteEnv(int stop_at, Env* target = Env::Default())
      : EnvWrapper(target), stop_at_(stop_at) {}

  int WritesSeen() const { return seen_.load(); }

  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override {
    std::unique_ptr<File> inner;
    Status s = target()->OpenFile(path, access, share, disposition, &inner);
    if (s.ok()) *out = std::make_unique<CountingFile>(this, std::move(inner));
    return s;
  }

 private:
  class CountingFile : public File {
   public:
    CountingFile(StopAtWriteEnv* env, std::unique_ptr<File> base)
        : env_(env), base_(std::move(base)) {}
    Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
      return base_->Read(offset, n, buf, read);
    }
    Status Write(uint64_t offset, const char* data, size_t n) override {
      env_->BeforeWrite();
      return base_->Write(offset, data, n);
    }
    Status Append(const char* data, size_t n) override {
      env_->BeforeWrite();
      return base_->Append(data, n);
    }
    Status Sync() override { return base_->Sync(); }
    Status Size(uint64_t* size) override { return base_->Size(size); }
    Status Truncate(uint64_t size) override { return base_->Truncate(size); }
    const std::string& Path() const override { return base_->Path(); }
    Status LockRange(uint64_t offset, uint64_t length, bool wait) override {
      return base_->LockRange(offset, length, wait);
    }
    Status UnlockRange(uint64_t offset, uint64_t length) override {
      return base_->UnlockRange(offset, length);
    }

   private:
    StopAtWriteEnv* env_;
    std::unique_ptr<File> base_;
  };

  void BeforeWrite() {
    if (++seen_ == stop_at_) std::_Exit(kStoppedExitCode);
  }

  const int stop_at_;
  std::atomic<int> seen_{0};
};

}  // namespace inxbld::platform
