// The communication module (libaxcws32.so): the function table of module_table.h, each
// function forwarded as one request to the database server of its connection.
//
// A connect opens a session of its own to the server named by the [SERVER] section of the
// adslocal.cfg beside this module (server_address.h); a "ServerAddress=HOST:PORT" pair in the
// connect string overrides it. Every handle the server hands out comes back with
// kIxRemoteHandleBit set and is remembered with its session; calls on it go to that session.
// Results, out-parameters and error texts are those the server's engine produced, so every
// call answers as it would locally; the module adds only its own errors 6420..6424
// (error_codes.h) and 5018/5024 for handles of a session already ended.
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "dbengine/client/engine_api.h"
#include "dbengine/client/module_table.h"
#include "dbengine/client_file_names.h"
#include "dbengine/common/connect_string.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/common/engine_settings.h"
#include "dbengine/protocol/api_signatures.h"
#include "dbengine/remote/handle_registry.h"
#include "dbengine/remote/server_session.h"

namespace inxbld::dbengine::remote {
namespace {

thread_local uint32_t t_last_code = 0;
thread_local std::string t_last_text;

IxResult Finish(uint32_t result, std::string text) {
  t_last_code = result;
  t_last_text = result == 0 ? std::string() : std::move(text);
  return result;
}

IxResult Finish(const EngineStatus& s) { return Finish(s.code(), s.text()); }

HandleRegistry& Registry() {
  static HandleRegistry* registry = new HandleRegistry();  // outlives every late call
  return *registry;
}

platform::Env* TheEnv() { return platform::Env::Default(); }

EngineStatus OpenSession(const char* connect_string, std::shared_ptr<ServerSession>* out) {
  const std::string folder = FolderOf(TheEnv()->ModuleFileName());
  ServerAddress address;
  EngineStatus s = LoadServerAddress(
      TheEnv(), folder + std::string(ClientFileName(ClientFile::settings)), &address);
  if (!s.ok()) return s;
  const std::string override_text =
      connect_string ? ConnectStringValue(connect_string, "ServerAddress") : "";
  if (!override_text.empty() && !ParseServerAddress(override_text, &address))
    return EngineStatus::Error(code::kInvalidArgument,
                               "ServerAddress=" + override_text + " is not HOST:PORT.");
  if (address.port == 0)
    return EngineStatus::Error(code::kServerNotFound, "No database server port is set.");
  std::unique_ptr<ServerSession> session;
  s = ServerSession::Open(TheEnv(), address, &session);
  if (s.ok()) *out = std::move(session);
  return s;
}

// Marshals the typed arguments of one call into request slots, and the response back.
struct Marshal {
  const Signature& sig;
  Request request;
  uint32_t routing_handle = 0;  // as the caller passed it (tagged)
  size_t at = 0;

  explicit Marshal(Op op) : sig(kSignatures[size_t(op)]) {
    request.op = op;
    request.slots.resize(sig.count);
  }

  Slot& Next() { return request.slots[at]; }
  ParamKind Kind() const { return sig.kinds[at]; }

  void In(uint32_t v) {
    if (Kind() == ParamKind::kHandle) {
      routing_handle = v;
      v &= ~kIxRemoteHandleBit;
    }
    Next().number = v;
    ++at;
  }
  void In(uint16_t v) { Next().number = v, ++at; }
  void In(int32_t v) { Next().number = uint32_t(v), ++at; }
  void In(const char* p) {
    Next().present = p != nullptr;
    if (p) Next().bytes = p;
    ++at;
  }
  void In(const void* p) { Next().present = p != nullptr, ++at; }
  void In(uint32_t* p) {
    Next().present = p != nullptr;
    if (p && Kind() == ParamKind::kU32InOut) Next().number = *p;
    ++at;
  }
  void In(uint16_t* p) {
    Next().present = p != nullptr;
    if (p) Next().number = *p;
    ++at;
  }
  void In(char* p) { Next().present = p != nullptr, ++at; }
  void In(uint8_t* p) { Next().present = p != nullptr, ++at; }
  void In(const char* const* p) {
    Slot& slot = Next();
    slot.present = p != nullptr;
    const uint32_t count = ArrayCount(sig, request.slots, at);
    for (uint32_t e = 0; p && e < count; ++e) {
      slot.texts.push_back(p[e] ? p[e] : "");
      slot.text_nulls.push_back(p[e] == nullptr);
    }
    ++at;
  }
  void In(const uint8_t* p) {
    Slot& slot = Next();
    slot.present = p != nullptr;
    const uint32_t count = ArrayCount(sig, request.slots, at);
    if (p) slot.flags.assign(p, p + count);
    ++at;
  }

  // The size the caller gave for the buffer at index i (in its next parameter).
  uint32_t Capacity(size_t i) const {
    return i + 1 < request.slots.size() && request.slots[i + 1].present
               ? request.slots[i + 1].number
               : 0;
  }
};

struct Unmarshal {
  const Marshal& m;
  const Response& response;
  const std::shared_ptr<ServerSession>& session;
  size_t at = 0;

  const Slot& Out() const { return response.slots[at]; }
  ParamKind Kind() const { return m.sig.kinds[at]; }

  static uint32_t Tag(uint32_t h) { return h == 0 ? 0 : h | kIxRemoteHandleBit; }

  template <class T>
  void Apply(T) { ++at; }
  void Apply(uint32_t* p) {
    const Slot& out = Out();
    if (p != nullptr && Kind() == ParamKind::kHandleOut && out.present) {
      *p = Tag(out.number);
      if (*p != 0) Registry().Adopt(*p, session, m.request.op == Op::AdsConnect101);
    } else if (p != nullptr && Kind() == ParamKind::kHandleArrayOut && out.sent) {
      const size_t n = std::min<size_t>(out.handles.size(), m.Capacity(at));
      for (size_t e = 0; e < n; ++e) {
        p[e] = Tag(out.handles[e]);
        if (p[e] != 0) Registry().Adopt(p[e], session, false);
      }
    } else if (p != nullptr && Kind() == ParamKind::kU32InOut && out.present) {
      *p = out.number;
    }
    ++at;
  }
  void Apply(uint16_t* p) {
    if (p != nullptr && Out().present) *p = uint16_t(Out().number);
    ++at;
  }
  void Apply(char* p) {
    const uint32_t capacity = m.Capacity(at);
    if (p != nullptr && Out().sent && capacity > 0) {
      const size_t n = std::min<size_t>(Out().bytes.size(), capacity - 1);
      std::memcpy(p, Out().bytes.data(), n);
      p[n] = '\0';
    }
    ++at;
  }
  void Apply(uint8_t* p) {
    if (p != nullptr && Out().sent) {
      const size_t n = std::min<size_t>(Out().bytes.size(), m.Capacity(at));
      std::memcpy(p, Out().bytes.data(), n);
    }
    ++at;
  }
};

// The session a call goes to: a new one for a connect, the handle's one otherwise.
EngineStatus Route(Op op, const Marshal& m, const char* connect_string,
                   std::shared_ptr<ServerSession>* session, bool* temporary) {
  *temporary = false;
  if (op == Op::AdsConnect101) return OpenSession(connect_string, session);
  if (RoutingParam(op) < 0) {
    *session = Registry().Any();
    if (*session) return EngineStatus::Ok();
    *temporary = true;
    return OpenSession(nullptr, session);
  }
  const uint32_t handle = m.routing_handle;
  HandleRegistry::Retired retired;
  *session = Registry().Find(handle, &retired);
  if (*session) return EngineStatus::Ok();
  if (retired == HandleRegistry::Retired::kConnection && op == Op::AdsDisconnect)
    return EngineStatus::Error(code::kAlreadyDisconnected, "The connection is already closed.");
  return EngineStatus::Error(code::kInvalidHandle,
                             "Handle " + std::to_string(handle) + " is not open.");
}

template <Op op, class... P>
IxResult Forward(P... args) {
  Marshal m(op);
  (m.In(args), ...);
  const char* connect_string = nullptr;
  if constexpr (op == Op::AdsConnect101) connect_string = std::get<0>(std::tie(args...));
  std::shared_ptr<ServerSession> session;
  bool temporary = false;
  EngineStatus s = Route(op, m, connect_string, &session, &temporary);
  if (!s.ok()) return Finish(s);
  Response response;
  s = session->Call(m.request, &response);
  if (!s.ok()) {
    if (op == Op::AdsDisconnect && s.code() == code::kServerConnectionLost) {
      // The server has ended the session: whatever it held is released already.
      Registry().RetireSession(session);
      return Finish(0, "");
    }
    return Finish(s);
  }
  Unmarshal u{m, response, session};
  (u.Apply(args), ...);
  if (op == Op::AdsDisconnect && response.result == 0) Registry().RetireSession(session);
  if (temporary || (op == Op::AdsConnect101 && response.result != 0)) session->Close();
  return Finish(response.result, response.error_text);
}

IxResult LastError(uint32_t* code, char* text, uint16_t* length) {
  if (code == nullptr) return code::kInvalidArgument;
  *code = t_last_code;
  if (length == nullptr) return text == nullptr ? 0 : code::kInvalidArgument;
  const size_t capacity = *length;
  *length = uint16_t(std::min<size_t>(t_last_text.size(), 65535));
  if (text != nullptr && capacity > 0) {
    const size_t n = std::min(t_last_text.size(), capacity - 1);
    std::memcpy(text, t_last_text.data(), n);
    text[n] = '\0';
  }
  return text == nullptr || t_last_text.size() + 1 > capacity ? code::kInsufficientBuffer : 0;
}

const IxEngineModule kModule = {
    kIxEngineModuleAbi,
#define IX_API_FUNCTION(name, params, args) \
  +[] params -> IxResult { return Forward<Op::name> args; },
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
    &LastError,
};

}  // namespace
}  // namespace inxbld::dbengine::remote

extern "C" __attribute__((visibility("default"))) const IxEngineModule* IxRemoteEngineModule() {
  return &inxbld::dbengine::remote::kModule;
}
