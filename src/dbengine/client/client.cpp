// The client library: the exported C functions of engine_api.h. It holds no engine code: on
// the first engine call it loads the local engine module from its own folder and forwards
// every call through the module's function table. Without the module every engine call fails
// with 5156, which AdsGetLastError then explains; the version, the last error and the
// show-error callback are answered here.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/module_table.h"
#include "dbengine/client_file_names.h"
#include "dbengine/engine_codes.h"
#include "dbengine/local/engine_settings.h"
#include "platform/env.h"

#define IX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using inxbld::dbengine::ClientFile;
using inxbld::dbengine::ClientFileName;
namespace code = inxbld::dbengine::code;

struct Loader {
  std::mutex mu;
  std::unique_ptr<inxbld::platform::SharedLibrary> library;
  const IxEngineModule* module = nullptr;
};

// Never destroyed: the module stays loaded as long as this library, also while the process
// ends (its objects must outlive every late call).
Loader& TheLoader() {
  static Loader* loader = new Loader();
  return *loader;
}

// The error this library raised itself on this thread (module missing); forwarded calls
// clear it, so AdsGetLastError then asks the module.
thread_local bool t_own_error = false;
thread_local uint32_t t_own_code = 0;
thread_local std::string t_own_text;

std::string OwnFolder() {
  return inxbld::dbengine::FolderOf(inxbld::platform::Env::Default()->ModuleFileName());
}

IxResult OwnError(uint32_t code, std::string text) {
  t_own_error = true;
  t_own_code = code;
  t_own_text = std::move(text);
  return code;
}

// The module, loaded on first use (a failed load is retried at the next call).
const IxEngineModule* Module(std::string* why) {
  Loader& l = TheLoader();
  std::lock_guard<std::mutex> lock(l.mu);
  if (l.module) return l.module;
  inxbld::platform::Env* env = inxbld::platform::Env::Default();
  const std::string path = OwnFolder() + std::string(ClientFileName(ClientFile::local_engine));
  std::unique_ptr<inxbld::platform::SharedLibrary> lib;
  inxbld::platform::Status s = env->LoadLibrary(path, &lib);
  if (!s.ok()) {
    *why = "The local engine module " + path + " could not be loaded (" + s.ToString() + ").";
    return nullptr;
  }
  auto entry = reinterpret_cast<IxEngineModuleEntry>(lib->Symbol(kIxEngineModuleSymbol));
  const IxEngineModule* m = entry ? entry() : nullptr;
  if (m == nullptr || m->abi_version != kIxEngineModuleAbi) {
    *why = "The local engine module " + path + " is not of this client's version.";
    return nullptr;
  }
  l.library = std::move(lib);
  l.module = m;
  return m;
}

struct Callback {
  std::mutex mu;
  IxShowErrorCallback fn = nullptr;
  void* context = nullptr;
};

Callback& TheCallback() {
  static Callback* callback = new Callback();
  return *callback;
}

}  // namespace

#define IX_API_FUNCTION(name, params, args)                                   \
  IX_EXPORT IxResult name params {                                            \
    std::string why;                                                          \
    const IxEngineModule* m = Module(&why);                                   \
    if (m == nullptr) return OwnError(code::kNoLocalEngine, why);             \
    t_own_error = false;                                                      \
    return m->name args;                                                      \
  }
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION

IX_EXPORT IxResult AdsGetLastError(uint32_t* code, char* text, uint16_t* length) {
  if (!t_own_error) {
    std::string why;
    if (const IxEngineModule* m = Module(&why)) return m->last_error(code, text, length);
    // Nothing has failed in a module that was never there.
    if (code == nullptr) return code::kInvalidArgument;
    *code = 0;
    if (length != nullptr && text != nullptr && *length > 0) text[0] = '\0';
    if (length != nullptr) *length = 0;
    return 0;
  }
  if (code == nullptr) return code::kInvalidArgument;
  *code = t_own_code;
  if (length == nullptr) return text == nullptr ? 0 : code::kInvalidArgument;
  const size_t capacity = *length;
  *length = uint16_t(std::min<size_t>(t_own_text.size(), 65535));
  if (text != nullptr && capacity > 0) {
    const size_t n = std::min(t_own_text.size(), capacity - 1);
    std::memcpy(text, t_own_text.data(), n);
    text[n] = '\0';
  }
  return text == nullptr || t_own_text.size() + 1 > capacity ? code::kInsufficientBuffer : 0;
}

IX_EXPORT IxResult AdsShowError(const char* title) {
  uint32_t code = 0;
  char text[600];
  uint16_t length = sizeof text;
  AdsGetLastError(&code, text, &length);
  Callback& c = TheCallback();
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.fn) c.fn(c.context, code, text, title ? title : "");
  return 0;
}

IX_EXPORT IxResult IxSetShowErrorCallback(IxShowErrorCallback callback, void* context) {
  Callback& c = TheCallback();
  std::lock_guard<std::mutex> lock(c.mu);
  c.fn = callback;
  c.context = context;
  return 0;
}

IX_EXPORT IxResult AdsGetVersion(uint32_t* major, uint32_t* minor, char* letter,
                                 char* description, uint16_t* length) {
  inxbld::dbengine::EngineSettings settings;
  // A damaged settings file does not stop the version report: the defaults stand.
  inxbld::dbengine::LoadEngineSettings(inxbld::platform::Env::Default(), OwnFolder(), &settings);
  if (major) *major = settings.version_major;
  if (minor) *minor = settings.version_minor;
  if (letter) *letter = ' ';
  if (length != nullptr) {
    const std::string text = "Database engine client " + std::to_string(settings.version_major) +
                             "." + std::to_string(settings.version_minor);
    const size_t capacity = *length;
    *length = uint16_t(text.size());
    if (description != nullptr && capacity > 0) {
      const size_t n = std::min(text.size(), capacity - 1);
      std::memcpy(description, text.data(), n);
      description[n] = '\0';
    }
    if (capacity > 0 && text.size() + 1 > capacity) return code::kInsufficientBuffer;
  }
  return 0;
}
