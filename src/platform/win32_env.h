// Win32Env: the Env of Windows. Env::Default() returns one for the whole process.
//
// Windows does natively what the POSIX layer imitates, so most rules of env.h are the system's:
//  * share modes: CreateFileW share flags (kExclusive: none, kDenyWrite: read, kShared: read and
//    write; never delete, so an open file refuses DeleteFile and MoveFile);
//  * read-only: the file attribute, enforced by the system;
//  * last error: the system's own numbers (GetLastError) kept per thread (win32_error.h);
//  * paths: our single-byte texts through the ANSI code page (win32_text.h); '\' is the
//    separator, '/' is accepted as well; names are case-insensitive on disk already;
//  * version records: the VERSIONINFO resource (GetFileVersionInfoW);
//  * directory search: FindFirstFileExW lists, our own wildcard matching (wildcard.h) picks and
//    the names are sorted, as on every platform.
// docs/platform.md describes each rule at more length.
// Thread safety: every method may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace inxbld::platform {

class Win32Env : public Env {
 public:
  Win32Env();
  ~Win32Env() override;

  // files (win32_env_files.cpp)
  Status OpenFile(const std::string& path, AccessMode access, ShareMode share,
                  Disposition disposition, std::unique_ptr<File>* out) override;
  Status DeleteFile(const std::string& path) override;
  Status MoveFile(const std::string& from, const std::string& to) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  Status GetAttributes(const std::string& path, FileAttributes* out) override;
  Status SetReadOnly(const std::string& path, bool read_only) override;
  Status FindFiles(const std::string& pattern, std::vector<DirEntry>* out) override;
  Status CreateFolder(const std::string& path) override;
  Status DeleteFolder(const std::string& path) override;
  std::string FindCaseInsensitive(const std::string& path) override;
  char PathSeparator() const override { return '\\'; }

  // modules and libraries (win32_env_module.cpp)
  std::string ModuleFileName() override;
  std::string ExecutableFileName() override;
  VersionNumbers GetFileVersion(const std::string& path) override;
  Status LoadLibrary(const std::string& path, std::unique_ptr<SharedLibrary>* out) override;

  // last error, threads, clock, system, locale (win32_env_system.cpp)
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

  // TCP sockets through Winsock (win32_env_socket.cpp)
  Status ListenLoopback(uint16_t port, std::unique_ptr<Listener>* out) override;
  Status ConnectLoopback(uint16_t port, std::unique_ptr<Socket>* out) override;
  Status ListenTcp(const std::string& address, uint16_t port,
                   std::unique_ptr<Listener>* out) override;
  Status ConnectTcp(const std::string& address, uint16_t port,
                    std::unique_ptr<Socket>* out) override;

 private:
  struct RandomState;
  std::unique_ptr<RandomState> random_;
  uint32_t main_thread_id_;
};

// The local DateTime of a FILETIME (100-nanosecond units since 1601, UTC), given as its two
// halves; the same conversion as Now().
DateTime DateTimeFromFileTime(uint32_t low, uint32_t high);

}  // namespace inxbld::platform
