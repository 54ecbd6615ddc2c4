// instgen DESCRIPTION FOLDER: lays out an installation in FOLDER from the description file
// (installation_description.h); the program folder's files come from this executable's folder.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "install/path_text.h"
#include "installation_generator.h"

int main(int argc, char** argv) {
  using namespace inxbld;
  if (argc != 3) {
    std::fprintf(stderr, "usage: instgen DESCRIPTION FOLDER\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "instgen: cannot read %s\n", argv[1]);
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    platform::Env& env = *platform::Env::Default();
    tools::instgen::GeneratorOptions options;
    options.build_bin_folder =
        install::ExtractFilePath(env.ExecutableFileName(), env.PathSeparator());
    tools::instgen::GenerateInstallation(env, tools::instgen::ParseDescription(text.str()),
                                         argv[2], options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "instgen: %s\n", e.what());
    return 1;
  }
  std::printf("installation laid out in %s\n", argv[2]);
  return 0;
}
