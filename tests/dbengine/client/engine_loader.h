// Loads the engine client library at run time, as the tool does, from a test folder holding
// copies of the shipped engine files, and resolves every C function of engine_api.h.
// Each EngineFolder is a fresh installation: its own client, its own engine, its own settings.
// Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/client/engine_api.h"
#include "dbengine/client_file_names.h"
#include "platform/env.h"

namespace inxbld::testing {

struct EngineApi {
#define IX_API_FUNCTION(name, params, args) decltype(&::name) name = nullptr;
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  decltype(&::AdsGetLastError) AdsGetLastError = nullptr;
  decltype(&::AdsShowError) AdsShowError = nullptr;
  decltype(&::IxSetShowErrorCallback) IxSetShowErrorCallback = nullptr;
  decltype(&::AdsGetVersion) AdsGetVersion = nullptr;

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
  explicit EngineFolder(bool with_module = true, const std::string& settings = "") {
    namespace fs = std::filesystem;
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("engine_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    using dbengine::ClientFile;
    using dbengine::ClientFileName;
    for (ClientFile f : {ClientFile::client, ClientFile::local_engine, ClientFile::collation,
                         ClientFile::settings}) {
      if (f == ClientFile::local_engine && !with_module) continue;
      const std::string name(ClientFileName(f));
      fs::copy_file(fs::path(INXBLD_BIN_DIR) / name, dir_ / name);
    }
    if (!settings.empty()) {
      std::ofstream cfg(dir_ / std::string(ClientFileName(ClientFile::settings)), std::ios::app);
      cfg << "\n" << settings << "\n";
    }
    const std::string client = (dir_ / std::string(ClientFileName(ClientFile::client))).string();
    platform::Status s = platform::Env::Default()->LoadLibrary(client, &library_);
    EXPECT_TRUE(s.ok()) << s.ToString();
    if (!s.ok()) return;
#define IX_API_FUNCTION(name, params, args) Resolve(#name, &api_.name);
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
    Resolve("AdsGetLastError", &api_.AdsGetLastError);
    Resolve("AdsShowError", &api_.AdsShowError);
    Resolve("IxSetShowErrorCallback", &api_.IxSetShowErrorCallback);
    Resolve("AdsGetVersion", &api_.AdsGetVersion);
  }
  // The library stays loaded for the rest of the process, as in the tool: the engine's
  // process-wide objects (the default Env among them) are made to last that long.
  ~EngineFolder() {
    static auto* loaded = new std::vector<std::unique_ptr<platform::SharedLibrary>>();
    if (library_) loaded->push_back(std::move(library_));
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const EngineApi& api() const { return api_; }
  std::string Data() const { return (dir_ / "data").string(); }
  std::string Path(const std::string& name) const { return (dir_ / "data" / name).string(); }

  // Connects to the data folder; 0 on failure (the test fails).
  IxHandle Connect() const {
    IxHandle c = 0;
    const std::string cs = "Data Source=" + Data() + ";FIPS=False;ServerType=LOCAL;";
    EXPECT_EQ(api_.AdsConnect101(cs.c_str(), nullptr, &c), 0u) << api_.LastText();
    return c;
  }

 private:
  template <class F>
  void Resolve(const char* name, F* out) {
    *out = reinterpret_cast<F>(library_->Symbol(name));
    EXPECT_NE(*out, nullptr) << name;
  }

  std::filesystem::path dir_;
  std::unique_ptr<platform::SharedLibrary> library_;
  EngineApi api_;
};

}  // namespace inxbld::testing
