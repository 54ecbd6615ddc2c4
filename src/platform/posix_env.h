// PosixEnv: the Env of POSIX systems (Linux). Env::Default() returns one for the whole process.
//
// What the Windows rules of env.h become here:
//  * share modes: share_lock.h (an in-process table plus open-file-description record locks);
//  * read-only: the owner write bit; enforced by this code, so it holds for root too;
//  * last error: per thread, mapped from errno in posix_error.cpp;
//  * paths use '/'; names are case-sensitive on disk, FindCaseInsensitive bridges the gap;
//  * version records: the ELF section ".fileversion" (elf_version.h);
//  * thread ids are kernel thread ids (gettid); the main thread's id is the process id.
// docs/platform.md describes each rule at more length.
// Thread safety: every method may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace inxbld::platform {

class PosixEnv : public Env {
 public:
  PosixEnv();
  ~PosixEnv() override;

  // files (posix_env_files.cpp)
  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override;
  Status DeleteFile(const std::string& path) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  Status ReplaceFile(const std::string& from, const std::string& to) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status GetAttributes(const std::string& path, FileAttributes* out) override;
  Status SetReadOnly(const std::string& path, bool read_only) override;
  Status FindFiles(const std::string& pattern, std::vector<DirEntry>* out) override;
  Status SyncFolder(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status DeleteFolder(const std::string& path) override;
  std::string FindCaseInsensitive(const std::string& path) override;
  char PathSeparator() const override { return '/'; }

  // modules and libraries (posix_env_module.cpp)
  std::string ModuleFileName() override;
  std::string ExecutableFileName() override;
  VersionNumbers GetFileVersion(const std::string& path) override;
  Status LoadLibrary(const std::string& path, std::unique_ptr<SharedLibrary>* out) override;

  // last error, threads, clock, system (posix_env_system.cpp)
  uint32_t LastError() override;
  void SetLastError(uint32_t code) override;
  uint32_t CurrentThreadId() override;
  uint32_t MainThreadId() override;
  std::unique_ptr<Thread> StartThread(std::function<void()> body) override;
  DateTime Now() override;
  uint32_t TickCount() override;
  void SleepMs(uint32_t ms) override;
  LocaleFormats GetLocaleFormats() override;
  OsVersion GetOsVersion() override;
  std::string UserName() override;
  std::string ComputerName() override;
  uint32_t Random(uint32_t below) override;
  std::string EnvironmentVariable(const std::string& name) override;
  bool StandardErrorIsTerminal() override;

  // loopback sockets (posix_env_socket.cpp)
  Status ListenLoopback(uint16_t port, std::unique_ptr<Listener>* out) override;
  Status ConnectLoopback(uint16_t port, std::unique_ptr<Socket>* out) override;
  Status ListenTcp(const std::string& address, uint16_t port,
                   std::unique_ptr<Listener>* out) override;
  Status ConnectTcp(const std::string& address, uint16_t port,
                    std::unique_ptr<Socket>* out) override;

 private:
  struct RandomState;
  std::unique_ptr<RandomState> random_;
};

}  // namespace inxbld::platform
