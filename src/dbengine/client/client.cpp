// The client library: the exported C functions of engine_api.h. It holds no engine code: it
// loads the engine modules from its own folder on first use and forwards every call through a
// module's function table. The local engine module serves local connections; the
// communication module serves connections whose server types include REMOTE, and every later
// call on one of its handles (they carry kIxRemoteHandleBit) goes to it as well.
//
// Connect routing by "ServerType": REMOTE alone goes to the server only; LOCAL|REMOTE tries the
// server first and connects locally when no server answers (6420); anything else is local.
// Without the local module every local call fails with 5156; without the communication module
// a remote connect fails with 6420 naming the missing file. AdsGetLastError answers from the
// module that took this thread's last call; the version, the last error and the show-error
// callback are answered here.
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/module_table.h"
#include "dbengine/client_file_names.h"
#include "dbengine/common/connect_string.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_settings.h"
#include "platform/env.h"

#define IX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using inxbld::dbengine::ClientFile;
using inxbld::dbengine::ClientFileName;
namespace code = inxbld::dbengine::code;

// One engine module file, loaded at most once.
struct LoadedModule {
  std::unique_ptr<inxbld::platform::SharedLibrary> library;
  const IxEngineModule* table = nullptr;
};

struct Loader {
  std::mutex mu;
  LoadedModule local;
  LoadedModule remote;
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
// The module that took this thread's last forwarded call (AdsGetLastError asks it).
thread_local const IxEngineModule* t_last_module = nullptr;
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

// The function table of the module file beside this library, loaded into slot on first use
// (a failed load is retried at the next call). On failure: nullptr, *why = failure + what went
// wrong, failure naming the module ("The local engine module PATH").
const IxEngineModule* LoadModule(LoadedModule* slot, ClientFile file, const char* symbol,
                                 const std::string& failure, std::string* why) {
  if (slot->table) return slot->table;
  const std::string path = OwnFolder() + std::string(ClientFileName(file));
  std::unique_ptr<inxbld::platform::SharedLibrary> lib;
  inxbld::platform::Status s = inxbld::platform::Env::Default()->LoadLibrary(path, &lib);
  if (!s.ok()) {
    *why = failure + path + " could not be loaded (" + s.ToString() + ").";
    return nullptr;
  }
  auto entry = reinterpret_cast<IxEngineModuleEntry>(lib->Symbol(symbol));
  const IxEngineModule* m = entry ? entry() : nullptr;
  if (m == nullptr || m->abi_version != kIxEngineModuleAbi) {
    *why = failure + path + " is not of this client's version.";
    return nullptr;
  }
  slot->library = std::move(lib);
  slot->table = m;
  return m;
}

// The local engine module.
const IxEngineModule* Module(std::string* why) {
  Loader& l = TheLoader();
  std::lock_guard<std::mutex> lock(l.mu);
  return LoadModule(&l.local, ClientFile::local_engine, kIxEngineModuleSymbol,
                    "The local engine module ", why);
}

// The communication module, loaded on the first remote connect.
const IxEngineModule* RemoteModule(std::string* why) {
  Loader& l = TheLoader();
  std::lock_guard<std::mutex> lock(l.mu);
  return LoadModule(&l.remote, ClientFile::communication, kIxRemoteEngineModuleSymbol,
                    "No database server can be reached: the communication module ", why);
}

const IxEngineModule* LoadedRemoteModule() {
  Loader& l = TheLoader();
  std::lock_guard<std::mutex> lock(l.mu);
  return l.remote.table;
}

// Runs call on module m, remembering it as the module of this thread's last call.
template <class Call>
IxResult Forward(const IxEngineModule* m, Call call) {
  t_own_error = false;
  t_last_module = m;
  return call(m);
}

// A call on a handle: the communication module's handles go to it, all others to the local
// engine.
template <class Call>
IxResult ByHandle(IxHandle handle, Call call) {
  std::string why;
  if ((handle & kIxRemoteHandleBit) != 0) {
    const IxEngineModule* remote = LoadedRemoteModule();
    if (remote == nullptr)
      return OwnError(code::kInvalidHandle, "Handle " + std::to_string(handle) + " is not open.");
    return Forward(remote, call);
  }
  const IxEngineModule* m = Module(&why);
  if (m == nullptr) return OwnError(code::kNoLocalEngine, why);
  return Forward(m, call);
}

template <class Call>
IxResult Local(Call call) {
  std::string why;
  const IxEngineModule* m = Module(&why);
  if (m == nullptr) return OwnError(code::kNoLocalEngine, why);
  return Forward(m, call);
}

template <class Call>
IxResult Connect(const char* connect_string, Call call) {
  const inxbld::dbengine::ServerTypes types =
      inxbld::dbengine::ConnectServerTypes(connect_string ? connect_string : "");
  if (!types.remote) return Local(call);
  std::string why;
  const IxEngineModule* remote = RemoteModule(&why);
  if (remote == nullptr) {
    if (types.local) return Local(call);
    return OwnError(code::kServerNotFound, why);
  }
  const IxResult result = Forward(remote, call);
  if (result == code::kServerNotFound && types.local) return Local(call);
  return result;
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

namespace {

// The routing of each exported function by its first argument: a connect string, a handle,
// or (AdsGetSQLStmtParams, pure text work) a statement text answered by the local engine.
template <class Call>
IxResult Route(const char* first, bool is_connect, Call call) {
  return is_connect ? Connect(first, call) : Local(call);
}

template <class Call>
IxResult Route(IxHandle first, bool, Call call) {
  return ByHandle(first, call);
}

template <class First, class... Rest>
First FirstOf(First first, Rest...) {
  return first;
}

}  // namespace

#define IX_API_FUNCTION(name, params, args)                                             \
  IX_EXPORT IxResult name params {                                                      \
    return Route(FirstOf args, std::string_view(#name) == "AdsConnect101",              \
                 [&](const IxEngineModule* m) { return m->name args; });                \
  }
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION

IX_EXPORT IxResult AdsGetLastError(uint32_t* code, char* text, uint16_t* length) {
  if (!t_own_error) {
    std::string why;
    if (t_last_module != nullptr) return t_last_module->last_error(code, text, length);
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
