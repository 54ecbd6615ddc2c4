// The one run-time loader of the engine client library (libace32.so; ace32.dll on Windows).
//
// Nothing above the engine links the client library at build time: the start-up check must be
// able to say that it is missing. Instead the library is loaded through the platform Env from a
// folder (the executable's folder in the product, a test installation's folder in tests) and
// every function of engine_api_list.h, plus the client library's own AdsGetVersion,
// AdsGetLastError, AdsShowError and IxSetShowErrorCallback, is looked up once.
//
// A loaded library stays loaded until the process ends: the engine keeps process-wide objects
// whose code lives in it, and handles given out by it may still be in use anywhere.
//
// Thread safety: EngineApi is immutable once loaded and may be used from any thread.
// LoadedEngine and ProcessEngine may be called from any thread (one lock guards the table of
// loaded libraries).
#pragma once

#include <memory>
#include <string>

#include "dbengine/client/engine_api.h"
#include "platform/env.h"

namespace inxbld::dbengine {

// The resolved functions of one loaded client library. Every pointer is set when the library
// was loaded successfully.
struct EngineApi {
#define IX_API_FUNCTION(name, params, args) decltype(&::name) name = nullptr;
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  decltype(&::AdsGetVersion) AdsGetVersion = nullptr;
  decltype(&::AdsGetLastError) AdsGetLastError = nullptr;
  decltype(&::AdsShowError) AdsShowError = nullptr;
  decltype(&::IxSetShowErrorCallback) IxSetShowErrorCallback = nullptr;
};

class EngineLibrary {
 public:
  // Loads folder + the client library's name (folder with or without its trailing separator)
  // and resolves every function. Fails with the Env's error when the file cannot be loaded
  // (kErrorModNotFound when missing) or with kErrorProcNotFound naming the first function that
  // is not there; *out is then left empty.
  static platform::Status Load(platform::Env& env, const std::string& folder,
                               std::unique_ptr<EngineLibrary>* out);

  const EngineApi& api() const { return api_; }
  // Full path of the loaded file.
  const std::string& path() const { return path_; }

 private:
  EngineLibrary() = default;
  std::unique_ptr<platform::SharedLibrary> library_;
  std::string path_;
  EngineApi api_;
};

// The client library of folder, loaded at the first call for that folder and kept for the rest
// of the process; later calls for the same folder answer the same functions. nullptr when it
// cannot be loaded (*status, when given, says why; a later call tries again).
const EngineApi* LoadedEngine(platform::Env& env, const std::string& folder,
                              platform::Status* status = nullptr);

// The product's engine: LoadedEngine of the folder of env.ExecutableFileName().
const EngineApi* ProcessEngine(platform::Env& env, platform::Status* status = nullptr);

}  // namespace inxbld::dbengine
