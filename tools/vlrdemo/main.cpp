// vlrdemo FOLDER [--records N] [--server-port PORT]: lays out the demo installation in FOLDER
// (demo_installation.h), its program folder's files taken from this executable's folder. With
// --server-port the installation (new or existing) becomes a server installation served by a
// dbserver on 127.0.0.1:PORT. Exit 0 on success, 1 on failure, 2 on a wrong command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

#include "demo_installation.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  using namespace inxbld::tools::vlrdemo;
  CLI::App app{"Lays out the demo installation of the index rebuild tool"};
  std::string folder;
  uint32_t records = kDefaultRecords;
  uint16_t port = 0;
  app.add_option("FOLDER", folder, "the installation's root folder")->required();
  app.add_option("--records", records, "generated records per business table")
      ->check(CLI::Range(1u, 100000000u));
  app.add_option("--server-port", port, "port of the dbserver serving the database")
      ->check(CLI::Range(1, 65535));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    const std::filesystem::path self(inxbld::platform::Env::Default()->ExecutableFileName());
    const bool exists = std::filesystem::exists(std::filesystem::path(folder) / "Program" /
                                                "VeloraCRM.ini");
    if (!exists || port == 0) {
      CreateDemo(folder, self.parent_path().string(), records);
      std::printf("demo installation laid out in %s\n", folder.c_str());
    }
    if (port != 0) {
      PointAtServer(folder, port);
      std::printf("%s is a server installation served at 127.0.0.1:%u\n", folder.c_str(),
                  static_cast<unsigned>(port));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vlrdemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
