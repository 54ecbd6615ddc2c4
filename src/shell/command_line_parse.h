// The runner's command line (VlrBldInxCli), read with CLI11:
//   (no option)          the rebuild run
//   --report FILE.json   the rebuild run, and its report written to FILE.json
//   --plan [--json]      what a run would do, from the definition files alone
//   --verify [--json]    a read-only check of every index order
//   --help, --version
// --plan, --verify and --report exclude each other; --json needs --plan or --verify.
//
// Pure apart from CLI11's formatting; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "shell/command_line_run.h"

namespace inxbld::shell {

// The usual exit code of a command line that was not understood.
inline constexpr int kExitUsage = 64;

struct CommandLineParse {
  // True when the process is to run with options; otherwise it ends at once with exit_code,
  // after out_text (help, version) or err_text (usage error with the usage) is written.
  bool run = false;
  CommandLineOptions options;
  int exit_code = 0;
  std::string out_text;
  std::string err_text;
};

// args[0] is the program's name. version: the text --version prints.
CommandLineParse ParseCommandLine(const std::vector<std::string>& args,
                                  const std::string& version);

}  // namespace inxbld::shell
