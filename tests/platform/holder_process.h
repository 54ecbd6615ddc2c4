// HolderProcess: runs platform_holder as a second process for the share-mode tests.
// The constructor starts it; answer() waits for its one-line answer; the destructor (or Release)
// closes its stdin, which makes a holding process close the file and exit, and reaps it.
// Test-only; not thread-safe.
#pragma once

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Env's methods of these names must keep them.
#undef DeleteFile
#undef MoveFile
#undef LoadLibrary
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace inxbld::testing {

#ifdef _WIN32

// Windows: CreateProcess with the two ends of anonymous pipes as the holder's stdin and stdout.
class HolderProcess {
 public:
  HolderProcess(const std::string& path, const std::string& access, const std::string& share,
                const std::string& lock_offset = "") {
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read, out_write;
    if (!CreatePipe(&in_read, &stdin_, &inherit, 0)) return;
    if (!CreatePipe(&stdout_, &out_write, &inherit, 0)) {
      CloseHandle(in_read);
      return;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(stdin_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(stdout_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;
    si.hStdOutput = out_write;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string command = Quoted(PLATFORM_HOLDER) + " " + Quoted(path) + " " + access + " " +
                          share + " 60" + (lock_offset.empty() ? "" : " " + lock_offset);
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                       &pi)) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
    CloseHandle(in_read);
    CloseHandle(out_write);
  }
  ~HolderProcess() { Release(); }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  const std::string& answer() {
    if (stdout_ != nullptr) {
      char c;
      DWORD n = 0;
      while (ReadFile(stdout_, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
        if (c != '\r') answer_ += c;
      }
      CloseHandle(stdout_);
      stdout_ = nullptr;
    }
    return answer_;
  }

  void Release() {
    if (stdout_ != nullptr) CloseHandle(stdout_);
    stdout_ = nullptr;
    if (stdin_ != nullptr) CloseHandle(stdin_);
    stdin_ = nullptr;
    if (process_ != nullptr) {
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    process_ = nullptr;
  }

 private:
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

  HANDLE process_ = nullptr;
  HANDLE stdin_ = nullptr;
  HANDLE stdout_ = nullptr;
  std::string answer_;
};

#else

class HolderProcess {
 public:
  // lock_offset: when not empty, the holder also locks that byte (decimal) of the file.
  HolderProcess(const std::string& path, const std::string& access, const std::string& share,
                const std::string& lock_offset = "") {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = PLATFORM_HOLDER, seconds = "60";
    std::string a = access, s = share, p = path, l = lock_offset;
    char* argv[] = {exe.data(), p.data(), a.data(), s.data(), seconds.data(),
                    l.empty() ? nullptr : l.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~HolderProcess() { Release(); }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  // "holding", "refused <code>", or "" when the process could not be run.
  const std::string& answer() {
    if (stdout_ >= 0) {
      char c;
      while (read(stdout_, &c, 1) == 1 && c != '\n') answer_ += c;
      close(stdout_);
      stdout_ = -1;
    }
    return answer_;
  }

  // Lets the process close the file and waits for it to end.
  void Release() {
    if (stdout_ >= 0) close(stdout_);
    stdout_ = -1;
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      int status;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string answer_;
};

#endif

}  // namespace inxbld::testing
