// dbserver: serves the free tables of one folder to remote connections of the engine's
// communication module.
//   dbserver FOLDER [--config FILE] [--port-file FILE]
// The address and port come from the [SERVER] section of the settings file: by default the
// adslocal.cfg beside dbserver (defaults 127.0.0.1 and 6790; PORT=0 picks a free port).
// --port-file writes the port listened on, once listening (for scripts and tests). Logs go to
// standard error. SIGTERM or SIGINT stops it: it stops accepting, closes every client's tables
// and exits 0. Exit 2: the folder, the settings or the address could not be used.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "dbengine/client_file_names.h"
#include "dbengine/common/engine_settings.h"
#include "dbengine/protocol/server_address.h"
#include "dbengine/server/database_server.h"
#include "platform/env.h"
#include "platform/termination_signal.h"

namespace {

void LogLine(const std::string& text) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::fprintf(stderr, "%s dbserver: %s\n", stamp, text.c_str());
  std::fflush(stderr);
}

bool WritePortFile(inxbld::platform::Env& env, const std::string& path, uint16_t port) {
  using namespace inxbld::platform;
  const std::string tmp = path + ".tmp";
  std::unique_ptr<File> file;
  const std::string text = std::to_string(port) + "\n";
  Status s = env.OpenFile(tmp, AccessMode::kReadWrite, ShareMode::kShared,
                          Disposition::kCreateAlways, &file);
  if (s.ok()) s = file->Write(0, text.data(), text.size());
  file.reset();
  if (s.ok() && env.FileExists(path)) s = env.DeleteFile(path);
  if (s.ok()) s = env.MoveFile(tmp, path);
  if (!s.ok()) LogLine("cannot write the port file: " + s.ToString());
  return s.ok();
}

}  // namespace

int main(int argc, char** argv) {
  namespace engine = inxbld::dbengine;
  CLI::App app{"dbserver: serves the tables of a folder to remote engine connections"};
  std::string folder, config, port_file;
  app.add_option("FOLDER", folder, "the folder of free tables to serve")->required();
  app.add_option("--config", config, "settings file with a [SERVER] section");
  app.add_option("--port-file", port_file, "write the port listened on to this file");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  // Before any thread starts, so that every thread leaves the signals to the wait below.
  inxbld::platform::Status blocked = inxbld::platform::BlockTerminationSignals();
  if (!blocked.ok()) {
    LogLine("cannot take termination signals: " + blocked.ToString());
    return 2;
  }
  inxbld::platform::Env& env = *inxbld::platform::Env::Default();
  std::error_code ec;
  folder = std::filesystem::absolute(folder, ec).lexically_normal().string();
  if (ec || !env.FolderExists(folder)) {
    LogLine("\"" + folder + "\" is not an existing folder");
    return 2;
  }
  if (config.empty())
    config = engine::FolderOf(env.ExecutableFileName()) +
             std::string(engine::ClientFileName(engine::ClientFile::settings));
  engine::remote::ServerAddress address;
  engine::EngineStatus s = engine::remote::LoadServerAddress(&env, config, &address);
  if (!s.ok()) {
    LogLine(s.text());
    return 2;
  }
  engine::server::DatabaseServer server(&env, folder, address, LogLine);
  s = server.Start();
  if (!s.ok()) {
    LogLine(s.text());
    return 2;
  }
  if (!port_file.empty() && !WritePortFile(env, port_file, server.port())) {
    server.Stop();
    return 2;
  }
  const std::string signal = inxbld::platform::WaitForTerminationSignal();
  LogLine(signal + " received; stopping");
  server.Stop();
  return 0;
}
