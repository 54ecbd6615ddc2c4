/*
 * Implements TestEnv as a wrapper that answers clock and system-fact queries from its own
 * mutex-guarded state and passes file operations through a fault counter before forwarding them to
 * the target Env. OpenFile, DeleteFile and MoveFile call TEST_CheckFault themselves, and each file
 * OpenFile returns is wrapped in a FaultFile that calls back for Write, Append, Sync and
 * LockRange. A fired fault returns an error Status without calling the target, so the disk is left
 * untouched. Each fact getter forwards to the target until its setter has filled the optional.
 */
#include "support/test_env.h"

#include <utility>

#include "platform/last_error.h"

namespace inxbld::platform {

namespace {

// DateTime counts days as a double, so a pause in milliseconds is divided by this: 3050 ms adds
// about 0.0000353.
constexpr double kMsPerDay = 86400000.0;

// A File that asks its TestEnv before every Write, Append, Sync and LockRange.
class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> base, TestEnv* env) : base_(std::move(base)), env_(env) {}
  Status Read(uint64_t offset, size_t n, char* buf, size_t* read) override {
    return base_->Read(offset, n, buf, read);
  }
  Status Write(uint64_t offset, const char* data, size_t n) override {
    Status s = env_->TEST_CheckFault(TestEnv::Op::kWrite, base_->Path());
    return s.ok() ? base_->Write(offset, data, n) : s;
  }
  // Shares kWrite's count with Write: an Append followed by a Write are calls 1 and 2 for a kWrite
  // fault.
  Status Append(const char* data, size_t n) override {
    Status s = env_->TEST_CheckFault(TestEnv::Op::kWrite, base_->Path());
    return s.ok() ? base_->Append(data, n) : s;
  }
  Status Sync() override {
    Status s = env_->TEST_CheckFault(TestEnv::Op::kSync, base_->Path());
    return s.ok() ? base_->Sync() : s;
  }
  // Read, Size, Truncate and UnlockRange pass straight through and cannot be made to fail.
  Status Size(uint64_t* size) override { return base_->Size(size); }
  Status Truncate(uint64_t size) override { return base_->Truncate(size); }
  Status LockRange(uint64_t offset, uint64_t length, bool wait) override {
    Status s = env_->TEST_CheckFault(TestEnv::Op::kLockRange, base_->Path());
    return s.ok() ? base_->LockRange(offset, length, wait) : s;
  }
  Status UnlockRange(uint64_t offset, uint64_t length) override {
    return base_->UnlockRange(offset, length);
  }
  const std::string& Path() const override { return base_->Path(); }

 private:
  std::unique_ptr<File> base_;
  // Not owned; dereferenced on each checked call.
  TestEnv* env_;
};

}  // namespace

TestEnv::TestEnv(Env* target) : EnvWrapper(target) {}
TestEnv::~TestEnv() = default;

void TestEnv::SetNow(DateTime now) {
  std::lock_guard<std::mutex> lock(mu_);
  now_ = now;
}
void TestEnv::SetTickCount(uint32_t ticks) {
  std::lock_guard<std::mutex> lock(mu_);
  ticks_ = ticks;
}
std::vector<uint32_t> TestEnv::Sleeps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sleeps_;
}
uint32_t TestEnv::TotalSleptMs() const {
  std::lock_guard<std::mutex> lock(mu_);
  uint32_t total = 0;
  for (uint32_t ms : sleeps_) total += ms;
  return total;
}

void TestEnv::SetLocaleFormats(const LocaleFormats& formats) {
  std::lock_guard<std::mutex> lock(mu_);
  locale_ = formats;
}
void TestEnv::SetUserName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  user_ = name;
}
void TestEnv::SetComputerName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mu_);
  computer_ = name;
}
void TestEnv::SetOsVersion(const OsVersion& version) {
  std::lock_guard<std::mutex> lock(mu_);
  os_ = version;
}
void TestEnv::SetModuleFileName(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  module_ = path;
}
void TestEnv::SetExecutableFileName(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  executable_ = path;
}

// seen starts at 0, so with nth 1 the very next matching call fires; earlier calls never count
// toward this fault.
void TestEnv::InjectFault(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.push_back(ArmedFault{fault, 0});
}
void TestEnv::ClearFaults() {
  std::lock_guard<std::mutex> lock(mu_);
  faults_.clear();
}
// counts_ is indexed by Op's position and has one slot per Op value.
int TestEnv::CallCount(Op op) const {
  std::lock_guard<std::mutex> lock(mu_);
  return counts_[static_cast<int>(op)];
}

// Every fault is walked in insertion order: each matching fault advances its own seen even after
// an earlier one fired. Example: nth 3 not persistent fires only when seen is 3; persistent fires
// at 3, 4, 5 and on.
Status TestEnv::TEST_CheckFault(Op op, const std::string& path) {
  uint32_t code = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Incremented before any fault is checked, so CallCount includes failed calls and calls that
    // match no fault.
    ++counts_[static_cast<int>(op)];
    for (ArmedFault& armed : faults_) {
      const Fault& f = armed.fault;
      if (f.op != op) continue;
      // An empty filter matches any path; otherwise the text may appear anywhere, e.g. ".adi"
      // matches "dir/b.adi".
      if (!f.path_contains.empty() && path.find(f.path_contains) == std::string::npos) continue;
      ++armed.seen;
      const bool fires = f.persistent ? armed.seen >= f.nth : armed.seen == f.nth;
      // The first firing fault with a nonzero code wins; a firing fault whose code is 0 acts as if
      // it had not fired.
      if (fires && code == 0) code = f.code;
    }
  }
  if (code == 0) return Status::Ok();
  SetLastError(code);
  return Status::Error(code, path + ": " + WindowsErrorText(code) + " (injected fault)");
}

Status TestEnv::OpenFile(const std::string& path, AccessMode access, ShareMode share,
                         Disposition disposition, std::unique_ptr<File>* out) {
  // Checked before the real open, so a fired fault leaves *out untouched and opens nothing.
  Status s = TEST_CheckFault(Op::kOpenFile, path);
  if (!s.ok()) return s;
  std::unique_ptr<File> base;
  s = EnvWrapper::OpenFile(path, access, share, disposition, &base);
  if (!s.ok()) return s;
  *out = std::make_unique<FaultFile>(std::move(base), this);
  return Status::Ok();
}

Status TestEnv::DeleteFile(const std::string& path) {
  Status s = TEST_CheckFault(Op::kDeleteFile, path);
  return s.ok() ? EnvWrapper::DeleteFile(path) : s;
}

Status TestEnv::MoveFile(const std::string& from, const std::string& to) {
  // Only the source path meets path_contains, so a filter on the destination name alone never
  // matches.
  Status s = TEST_CheckFault(Op::kMoveFile, from);
  return s.ok() ? EnvWrapper::MoveFile(from, to) : s;
}

Status TestEnv::ReplaceFile(const std::string& from, const std::string& to) {
  Status s = TEST_CheckFault(Op::kMoveFile, from);
  return s.ok() ? EnvWrapper::ReplaceFile(from, to) : s;
}

std::string TestEnv::ModuleFileName() {
  std::lock_guard<std::mutex> lock(mu_);
  // An unset value is fetched from the target on every call, with mu_ held.
  return module_ ? *module_ : target()->ModuleFileName();
}
std::string TestEnv::ExecutableFileName() {
  std::lock_guard<std::mutex> lock(mu_);
  return executable_ ? *executable_ : target()->ExecutableFileName();
}
DateTime TestEnv::Now() {
  std::lock_guard<std::mutex> lock(mu_);
  return now_;
}
uint32_t TestEnv::TickCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return ticks_;
}
void TestEnv::SleepMs(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mu_);
  sleeps_.push_back(ms);
  ticks_ += ms;  // wraps like the real counter
  // 86400000 ms is one day, so a 43200000 ms sleep moves now_ by 0.5.
  now_ += ms / kMsPerDay;
}
LocaleFormats TestEnv::GetLocaleFormats() {
  std::lock_guard<std::mutex> lock(mu_);
  return locale_ ? *locale_ : target()->GetLocaleFormats();
}
OsVersion TestEnv::GetOsVersion() {
  std::lock_guard<std::mutex> lock(mu_);
  return os_ ? *os_ : target()->GetOsVersion();
}
std::string TestEnv::UserName() {
  std::lock_guard<std::mutex> lock(mu_);
  return user_ ? *user_ : target()->UserName();
}
std::string TestEnv::ComputerName() {
  std::lock_guard<std::mutex> lock(mu_);
  return computer_ ? *computer_ : target()->ComputerName();
}

}  // namespace inxbld::platform
