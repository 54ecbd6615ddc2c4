// Runs dbtool as a child process for the tests: Run waits for it and collects its output and
// exit code; Holder starts "dbtool hold ..." and waits for its "holding" line, and ends it
// (SIGTERM to that child) when destroyed. Test-only; not thread-safe.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace inxbld::testing {

struct ToolResult {
  int exit_code = -1;
  std::string out, err;
};

// Starts dbtool with args; *pid, and the read ends of its stdout and stderr.
inline bool SpawnDbtool(const std::vector<std::string>& args, pid_t* pid, int* out, int* err) {
  int o[2], e[2];
  if (pipe(o) != 0 || pipe(e) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, o[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, e[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, o[0]);
  posix_spawn_file_actions_addclose(&actions, e[0]);
  std::vector<std::string> all = {DBTOOL};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const bool ok = posix_spawn(pid, DBTOOL, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(o[1]);
  close(e[1]);
  *out = o[0];
  *err = e[0];
  return ok;
}

inline std::string ReadToEnd(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  close(fd);
  return s;
}

inline ToolResult RunDbtool(const std::vector<std::string>& args) {
  ToolResult r;
  pid_t pid;
  int out, err;
  if (!SpawnDbtool(args, &pid, &out, &err)) return r;
  r.out = ReadToEnd(out);  // the pipes are small: stdout first, then stderr is enough here
  r.err = ReadToEnd(err);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class Holder {
 public:
  explicit Holder(const std::vector<std::string>& args) {
    int err;
    if (!SpawnDbtool(args, &pid_, &out_, &err)) return;
    close(err);
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line_ += c;
  }
  ~Holder() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // "holding" once the table is open; "" when the holder failed.
  const std::string& line() const { return line_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string line_;
};

}  // namespace inxbld::testing
