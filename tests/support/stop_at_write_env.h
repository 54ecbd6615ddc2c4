// StopAtWriteEnv: an Env that ends the process, there and then, at the Nth write (File::Write
// or File::Append) to any file it opened. The end is a real stop: std::_Exit, so no destructor
// runs, nothing is flushed or synced, and the files hold exactly what the operating system was
// given before that write. The Nth write itself never happens.
//
// Meant for a child process (RunStopped forks one): the parent then opens the files left
// behind and checks them. Test-only. Thread safety: the counter is atomic; files opened
// through the wrapper must not outlive it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/env_wrapper.h"

namespace inxbld::testing {

class StopAtWriteEnv : public platform::EnvWrapper {
 public:
  static constexpr int kStoppedExitCode = 86;

  // stop_at: the 1-based number of the write that ends the process; 0 never stops.
  explicit StopAtWriteEnv(int stop_at, platform::Env* target = platform::Env::Default())
      : EnvWrapper(target), stop_at_(stop_at) {}

  int WritesSeen() const { return seen_.load(); }

  platform::Status OpenFile(const std::string& path, platform::AccessMode access,
                            platform::ShareMode share, platform::Disposition disposition,
                            std::unique_ptr<platform::File>* out) override {
    std::unique_ptr<platform::File> inner;
    platform::Status s = target()->OpenFile(path, access, share, disposition, &inner);
    if (s.ok()) *out = std::make_unique<CountingFile>(this, std::move(inner));
    return s;
  }

 private:
  class CountingFile : public platform::File {
   public:
    CountingFile(StopAtWriteEnv* env, std::unique_ptr<platform::File> base)
        : env_(env), base_(std::move(base)) {}
    platform::Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
      return base_->Read(offset, n, buf, read);
    }
    platform::Status Write(uint64_t offset, const char* data, size_t n) override {
      env_->BeforeWrite();
      return base_->Write(offset, data, n);
    }
    platform::Status Append(const char* data, size_t n) override {
      env_->BeforeWrite();
      return base_->Append(data, n);
    }
    platform::Status Sync() override { return base_->Sync(); }
    platform::Status Size(uint64_t* size) override { return base_->Size(size); }
    platform::Status Truncate(uint64_t size) override { return base_->Truncate(size); }
    const std::string& Path() const override { return base_->Path(); }
    platform::Status LockRange(uint64_t offset, uint64_t length, bool wait) override {
      return base_->LockRange(offset, length, wait);
    }
    platform::Status UnlockRange(uint64_t offset, uint64_t length) override {
      return base_->UnlockRange(offset, length);
    }

   private:
    StopAtWriteEnv* env_;
    std::unique_ptr<platform::File> base_;
  };

  void BeforeWrite() {
    if (++seen_ == stop_at_) std::_Exit(kStoppedExitCode);
  }

  const int stop_at_;
  std::atomic<int> seen_{0};
};

// How a child run ended.
enum class ChildEnd { kStopped, kCompleted, kFailed };

// Runs body in a forked child with a StopAtWriteEnv stopping at write stop_at. The child
// exits 0 when body returns true (it completed without reaching that write), 1 when it
// returns false; the stop exits with kStoppedExitCode. Nothing of the child (open handles,
// memory) reaches the parent.
inline ChildEnd RunStopped(int stop_at, const std::function<bool(platform::Env*)>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    StopAtWriteEnv env(stop_at);
    const bool ok = body(&env);
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return ChildEnd::kFailed;
  if (WEXITSTATUS(status) == StopAtWriteEnv::kStoppedExitCode) return ChildEnd::kStopped;
  return WEXITSTATUS(status) == 0 ? ChildEnd::kCompleted : ChildEnd::kFailed;
}

}  // namespace inxbld::testing
