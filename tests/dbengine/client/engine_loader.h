// Loads the engine client library at run time, as the tool does, from a test folder holding
// copies of the shipped engine files, and resolves every C function of engine_api.h.
// Each EngineFolder is a fresh installation: its own client, its own engine, its own settings.
// A remote EngineFolder also holds the communication module and runs build/bin/dbserver on a
// free loopback port, serving its data folder; its connects ask for server type REMOTE.
// Test-only; not thread-safe.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/client/engine_api.h"
#include "dbengine/client_file_names.h"
#include "dbengine/loader/engine_library.h"
#include "platform/env.h"

extern "C" char** environ;

namespace inxbld::testing {

// How the tests reach the engine: the local module in-process, or a database server.
enum class EngineMode { kLocal, kRemote };

inline std::string ModeName(const ::testing::TestParamInfo<EngineMode>& info) {
  return info.param == EngineMode::kLocal ? "Local" : "Remote";
}

// dbserver serving folder, on a free loopback port; stopped with SIGTERM by the destructor,
// which expects a clean exit (0).
class ServerProcess {
 public:
  // extra_settings: more lines of its [SERVER] section (MAX_CLIENTS=1).
  ServerProcess(const std::string& folder, const std::string& work_dir,
                const std::string& extra_settings = "") {
    const std::string config = work_dir + "/server.cfg";
    port_file_ = work_dir + "/server.port";
    std::ofstream(config) << "[SERVER]\nADDRESS=127.0.0.1\nPORT=0\n" << extra_settings << "\n";
    std::string exe = std::string(INXBLD_BIN_DIR) + "/dbserver", f = folder,
                c1 = "--config", c2 = config, p1 = "--port-file", p2 = port_file_;
    char* argv[] = {exe.data(), f.data(), c1.data(), c2.data(), p1.data(), p2.data(), nullptr};
    // Its log goes to server.log beside the settings, out of the test's output.
    const std::string log = work_dir + "/server.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(pid_, 0) << "dbserver could not be started";
    // Waits for the port (the server writes it once listening); gives up after a minute.
    for (int i = 0; pid_ > 0 && i < 6000 && port_ == 0; ++i) {
      std::ifstream in(port_file_);
      if (!(in >> port_)) port_ = 0;
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(port_, 0) << "dbserver did not start listening";
  }
  ~ServerProcess() {
    const int status = Stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "dbserver status " << status;
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

  // SIGTERM, then the exit status (0 when it was stopped before).
  int Stop() {
    int status = 0;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  std::string port_file_;
  uint16_t port_ = 0;
};

struct EngineApi : dbengine::EngineApi {
  // The last error's text (and code).
  std::string LastText(uint32_t* code = nullptr) const {
    uint32_t c = 0;
    char text[600];
    uint16_t length = sizeof text;
    AdsGetLastError(&c, text, &length);
    if (code) *code = c;
    return text;
  }
};

class EngineFolder {
 public:
  // Copies the shipped files from the build's bin folder into a new folder; with_module false
  // leaves the local engine module out. settings: extra adslocal.cfg text appended.
  explicit EngineFolder(bool with_module = true, const std::string& settings = "",
                        EngineMode mode = EngineMode::kLocal)
      : mode_(mode) {
    namespace fs = std::filesystem;
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("engine_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    using dbengine::ClientFile;
    using dbengine::ClientFileName;
    for (ClientFile f : {ClientFile::client, ClientFile::local_engine, ClientFile::communication,
                         ClientFile::collation, ClientFile::settings}) {
      if (f == ClientFile::local_engine && !with_module) continue;
      if (f == ClientFile::communication && mode != EngineMode::kRemote) continue;
      const std::string name(ClientFileName(f));
      fs::copy_file(fs::path(INXBLD_BIN_DIR) / name, dir_ / name);
    }
    if (!settings.empty()) {
      std::ofstream cfg(dir_ / std::string(ClientFileName(ClientFile::settings)), std::ios::app);
      cfg << "\n" << settings << "\n";
    }
    if (mode == EngineMode::kRemote) {
      server_ = std::make_unique<ServerProcess>((dir_ / "data").string(), dir_.string());
      std::ofstream cfg(dir_ / std::string(ClientFileName(ClientFile::settings)), std::ios::app);
      cfg << "\n[SERVER]\nADDRESS=127.0.0.1\nPORT=" << server_->port() << "\n";
    }
    std::unique_ptr<dbengine::EngineLibrary> library;
    platform::Status s = dbengine::EngineLibrary::Load(*platform::Env::Default(), dir_.string(),
                                                        &library);
    EXPECT_TRUE(s.ok()) << s.ToString();
    if (!s.ok()) return;
    static_cast<dbengine::EngineApi&>(api_) = library->api();
    library_ = std::move(library);
  }
  // The library stays loaded for the rest of the process, as in the tool: the engine's
  // process-wide objects (the default Env among them) are made to last that long.
  ~EngineFolder() {
    static auto* loaded = new std::vector<std::unique_ptr<dbengine::EngineLibrary>>();
    if (library_) loaded->push_back(std::move(library_));
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const EngineApi& api() const { return api_; }
  std::string Data() const { return (dir_ / "data").string(); }
  std::string Path(const std::string& name) const { return (dir_ / "data" / name).string(); }

  EngineMode mode() const { return mode_; }
  // The server of a remote folder (nullptr for a local one).
  ServerProcess* server() const { return server_.get(); }

  // Connects to the data folder (through the server for a remote folder); 0 on failure (the
  // test fails).
  IxHandle Connect() const {
    IxHandle c = 0;
    const std::string cs = "Data Source=" + Data() + ";FIPS=False;ServerType=" +
                           (mode_ == EngineMode::kRemote ? "REMOTE" : "LOCAL") + ";";
    EXPECT_EQ(api_.AdsConnect101(cs.c_str(), nullptr, &c), 0u) << api_.LastText();
    return c;
  }

 private:
  EngineMode mode_;
  std::filesystem::path dir_;
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<dbengine::EngineLibrary> library_;
  EngineApi api_;
};

}  // namespace inxbld::testing
