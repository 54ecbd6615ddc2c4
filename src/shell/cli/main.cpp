// VlrBldInxCli: rebuilds every index of the installation whose program folder holds this
// executable, with no window. Exit code 0: "Completed Successfully"; 1: "Error in Indexes
// Rebuild "; 2: a start-up check failed (or the command line was not understood).
#include <cstdio>
#include <string>

#include "platform/env.h"
#include "shell/command_line_run.h"

namespace {

void WriteTo(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace inxbld;
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s\n(rebuilds the indexes of the installation it lies in)\n",
                 argv[0]);
    return shell::kExitStartupFailed;
  }
  return shell::RunCommandLine(
      *platform::Env::Default(), shell::CommandLineOptions{},
      [](const std::string& text) { WriteTo(stdout, text); },
      [](const std::string& text) { WriteTo(stderr, text); });
}
