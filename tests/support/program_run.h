// Runs a program of the build as a child process for end-to-end tests and collects its exit
// code, standard output and standard error (through files in a work folder, so that no pipe can
// fill up). Test-only; not thread-safe.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern "C" char** environ;

namespace inxbld::testing {

struct ProgramResult {
  int exit_code = -1;  // -1: not started, or ended by a signal
  std::string out, err;
};

// args[0] is the program's full path; out_dir receives run.out and run.err (replaced).
inline ProgramResult RunProgram(std::vector<std::string> args, const std::string& out_dir) {
  ProgramResult result;
  const std::string out_path = out_dir + "/run.out", err_path = out_dir + "/run.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Sanitizer builds: LeakSanitizer's walk of dynamic thread-local storage crashes at exit in a
  // program that has loaded an engine module, and its list of used suppressions would end up
  // in the standard error the tests read; ignored by other builds.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("LSAN_OPTIONS=", 0) != 0) env_strings.push_back(*e);
  const char* lsan = std::getenv("LSAN_OPTIONS");
  env_strings.push_back(std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") +
                        "use_tls=0:print_suppressions=0");
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const bool started =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadWholeFile(out_path);
  result.err = ReadWholeFile(err_path);
  return result;
}

}  // namespace inxbld::testing
