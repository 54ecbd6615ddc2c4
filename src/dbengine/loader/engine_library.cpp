/*
 * Loads the client library of a folder and fills an EngineApi by looking up each function by name.
 * LoadedEngine caches one EngineLibrary per folder in a map that lives for the whole process,
 * under a mutex, and ProcessEngine passes it the executable's folder. Folder keys are given a
 * trailing separator first, so "dir" and "dir/" share one entry.
 */
#include "dbengine/loader/engine_library.h"

#include <map>
#include <mutex>

#include "dbengine/client_file_names.h"

namespace inxbld::dbengine {
namespace {

std::string WithSeparator(const std::string& folder, char sep) {
  // An empty folder stays empty, so only the bare file name is loaded; '/' counts as a trailing
  // separator besides the platform's own.
  if (folder.empty() || folder.back() == sep || folder.back() == '/') return folder;
  return folder + sep;
}

template <class F>
bool Resolve(platform::SharedLibrary& library, const char* name, F* out,
             platform::Status* failure) {
  *out = reinterpret_cast<F>(library.Symbol(name));
  // Only the first missing function is kept in failure; later lookups still run but do not replace
  // that error.
  if (*out == nullptr && failure->ok())
    *failure = platform::Status::Error(platform::kErrorProcNotFound,
                                       std::string(name) + " is not exported by the client library");
  return *out != nullptr;
}

}  // namespace

platform::Status EngineLibrary::Load(platform::Env& env, const std::string& folder,
                                     std::unique_ptr<EngineLibrary>* out) {
  out->reset();
  std::unique_ptr<EngineLibrary> loaded(new EngineLibrary());
  loaded->path_ =
      WithSeparator(folder, env.PathSeparator()) + std::string(ClientFileName(ClientFile::client));
  platform::Status s = env.LoadLibrary(loaded->path_, &loaded->library_);
  if (!s.ok()) return s;
  platform::SharedLibrary& library = *loaded->library_;
  EngineApi& api = loaded->api_;
  platform::Status failure;
#define IX_API_FUNCTION(name, params, args) Resolve(library, #name, &api.name, &failure);
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  Resolve(library, "AdsGetVersion", &api.AdsGetVersion, &failure);
  Resolve(library, "AdsGetLastError", &api.AdsGetLastError, &failure);
  Resolve(library, "AdsShowError", &api.AdsShowError, &failure);
  Resolve(library, "IxSetShowErrorCallback", &api.IxSetShowErrorCallback, &failure);
  // Every lookup has run before this check, and out stays empty on any failure because it was
  // reset on entry.
  if (!failure.ok()) return failure;
  *out = std::move(loaded);
  return platform::Status::Ok();
}

const EngineApi* LoadedEngine(platform::Env& env, const std::string& folder,
                              platform::Status* status) {
  // Never destroyed: the libraries stay loaded until the process ends.
  static auto* mu = new std::mutex();
  static auto* loaded = new std::map<std::string, std::unique_ptr<EngineLibrary>>();
  const std::string key = WithSeparator(folder, env.PathSeparator());
  std::lock_guard<std::mutex> lock(*mu);
  auto it = loaded->find(key);
  if (it == loaded->end()) {
    std::unique_ptr<EngineLibrary> library;
    platform::Status s = EngineLibrary::Load(env, key, &library);
    if (status) *status = s;
    // A failed load is not stored in the map, so the next call for the same folder tries again.
    if (!s.ok()) return nullptr;
    it = loaded->emplace(key, std::move(library)).first;
  } else if (status) {
    *status = platform::Status::Ok();
  }
  return &it->second->api();
}

const EngineApi* ProcessEngine(platform::Env& env, platform::Status* status) {
  const std::string exe = env.ExecutableFileName();
  // Both the platform separator and '/' are searched, so the folder keeps its trailing separator;
  // an executable name without either gives an empty folder.
  const size_t slash = exe.find_last_of(std::string(1, env.PathSeparator()) + "/");
  const std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  return LoadedEngine(env, folder, status);
}

}  // namespace inxbld::dbengine
