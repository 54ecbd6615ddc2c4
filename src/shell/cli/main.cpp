// VlrBldInxCli: rebuilds every index of the installation whose program folder holds this
// executable, with no window. Exit code 0: "Completed Successfully"; 1: "Error in Indexes
// Rebuild "; 2: a start-up check failed; 64: the command line was not understood. --plan and
// --verify answer 0 (a run would start; every order is sound) or 1; see --help.
#include <cstdio>
#include <string>
#include <vector>

#include "install/file_version.h"
#include "platform/env.h"
#include "shell/command_line_parse.h"
#include "shell/command_line_run.h"

namespace {

void WriteTo(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace inxbld;
  platform::Env& env = *platform::Env::Default();
  const std::vector<std::string> args(argv, argv + argc);
  const shell::CommandLineParse parse = shell::ParseCommandLine(
      args, install::GetFileVersion(env, env.ExecutableFileName()).text);
  if (!parse.run) {
    WriteTo(stdout, parse.out_text);
    WriteTo(stderr, parse.err_text);
    return parse.exit_code;
  }
  return shell::RunCommandLine(
      env, parse.options, [](const std::string& text) { WriteTo(stdout, text); },
      [](const std::string& text) { WriteTo(stderr, text); });
}
