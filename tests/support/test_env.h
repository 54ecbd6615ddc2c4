// TestEnv: an Env for tests. It forwards to a real Env (files stay real) and lets a test
//  * fix the clock: Now and TickCount return set values; SleepMs records the requested pause
//    and advances both instead of sleeping;
//  * fix the system facts: locale formats, user and computer names, OS version, module and
//    executable file names (each forwarded until set);
//  * inject faults, as a counter: the Nth matching call of OpenFile, File::Write (and Append),
//    File::Sync, File::LockRange, DeleteFile or MoveFile fails once, or from then on, with a
//    chosen error code, without reaching the real Env. A failing call sets the thread's last
//    error like a real one.
//
// Files opened through a TestEnv report their Write/Sync calls to it, so the TestEnv must
// outlive them. Thread safety: every method may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/env_wrapper.h"

namespace inxbld::platform {

class TestEnv : public EnvWrapper {
 public:
  enum class Op { kOpenFile, kWrite, kSync, kDeleteFile, kMoveFile, kLockRange };

  struct Fault {
    Op op;
    int nth = 1;                // 1: the next matching call
    uint32_t code = kErrorAccessDenied;
    bool persistent = false;    // false: only the Nth call; true: the Nth and every later one
    std::string path_contains;  // only calls whose path contains this text (empty: any)
  };

  // target must outlive the TestEnv; the process's real Env by default.
  explicit TestEnv(Env* target = Env::Default());
  ~TestEnv() override;

  // --- clock -------------------------------------------------------------------------------
  void SetNow(DateTime now);
  void SetTickCount(uint32_t ticks);
  std::vector<uint32_t> Sleeps() const;  // every SleepMs request, in order
  uint32_t TotalSleptMs() const;

  // --- system facts --------------------------------------------------------------------------
  void SetLocaleFormats(const LocaleFormats& formats);
  void SetUserName(const std::string& name);
  void SetComputerName(const std::string& name);
  void SetOsVersion(const OsVersion& version);
  void SetModuleFileName(const std::string& path);
  void SetExecutableFileName(const std::string& path);

  // --- faults ------------------------------------------------------------------------------
  // Counting for a fault starts at the call after InjectFault. Faults are independent: each
  // counts its own matching calls.
  void InjectFault(const Fault& fault);
  void ClearFaults();
  // Matching calls of op seen so far (failed ones included), over all paths.
  int CallCount(Op op) const;

  // Checks the faults for one call; a failing Status when one fires. Used by the files.
  Status TEST_CheckFault(Op op, const std::string& path);

  // --- overrides -----------------------------------------------------------------------------
  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override;
  Status DeleteFile(const std::string& path) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  std::string ModuleFileName() override;
  std::string ExecutableFileName() override;
  DateTime Now() override;
  uint32_t TickCount() override;
  void SleepMs(uint32_t ms) override;
  LocaleFormats GetLocaleFormats() override;
  OsVersion GetOsVersion() override;
  std::string UserName() override;
  std::string ComputerName() override;

 private:
  struct ArmedFault {
    Fault fault;
    int seen = 0;
  };

  mutable std::mutex mu_;
  DateTime now_ = 45000.5;  // 15 March 2023, noon
  uint32_t ticks_ = 1000;
  std::vector<uint32_t> sleeps_;
  std::optional<LocaleFormats> locale_;
  std::optional<std::string> user_, computer_, module_, executable_;
  std::optional<OsVersion> os_;
  std::vector<ArmedFault> faults_;
  int counts_[6] = {};
};

}  // namespace inxbld::platform
