/*
 * Executes one client's requests. Execute checks that a routing handle belongs to this session,
 * and CheckPaths rewrites or refuses paths. Run then dispatches to the local engine function
 * through a CallFrame, and the result becomes a response. owned_ collects every handle returned to
 * the client, and connections_ maps each open connection to its folder, which later table checks
 * and Release use.
 */
#include "dbengine/server/session_calls.h"

#include "dbengine/common/connect_string.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"
#include "dbengine/server/call_frame.h"

namespace inxbld::dbengine::server {

using remote::Op;
using remote::ParamKind;

namespace {

constexpr size_t kMaxErrorText = 64 * 1024;

IxResult Run(Op op, CallFrame& frame) {
  switch (op) {
// There is one case per entry of the engine function list, each calling that function's Impl_ with
// the frame's arguments.
#define IX_API_FUNCTION(name, params, args) \
  case Op::name:                            \
    return frame.Invoke(&api::Impl_##name);
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
    case Op::kCount:
      break;
  }
  // An op outside the list, kCount included, returns kInvalidArgument without calling the engine.
  return code::kInvalidArgument;
}

}  // namespace

remote::Response SessionCalls::Refuse(uint32_t code, std::string text) const {
  remote::Response r;
  r.result = code;
  r.error_text = std::move(text);
  return r;
}

remote::Response SessionCalls::CheckPaths(remote::Request* request) const {
  std::vector<remote::Slot>& slots = request->slots;
  if (request->op == Op::AdsConnect101) {
    if (!slots[0].present) return {};  // the engine names the null argument
    const std::string path = ConnectStringValue(slots[0].bytes, "Data Source");
    if (path.empty()) return {};  // the engine refuses a connect without a folder
    std::string resolved;
    EngineStatus s = folder_.ResolveFolder(path, &resolved);
    if (!s.ok()) return Refuse(s.code(), s.text());
    // The whole connect string is replaced by the resolved folder and a local server type, so the
    // engine opens the tables in this process and other connect options are dropped.
    slots[0].bytes = "Data Source=" + resolved + ";ServerType=LOCAL;";
    return {};
  }
  if (request->op == Op::AdsOpenTable90 || request->op == Op::IxCreateTable) {
    auto c = connections_.find(slots[0].number);
    if (c == connections_.end() || !slots[1].present) return {};  // the engine answers
    EngineStatus s = folder_.CheckTableName(c->second, slots[1].bytes);
    if (!s.ok()) return Refuse(s.code(), s.text());
  }
  return {};
}

remote::Response SessionCalls::Execute(remote::Request request) {
  const Op op = request.op;
  const int routing = remote::RoutingParam(op);
  if (routing >= 0 && !owned_.count(request.slots[size_t(routing)].number))
    return Refuse(code::kInvalidHandle, "Handle " +
                                            std::to_string(request.slots[size_t(routing)].number) +
                                            " is not open on this connection to the server.");
  remote::Response refused = CheckPaths(&request);
  if (refused.result != 0) return refused;
  std::string connect_folder;
  // This is read after CheckPaths, so it holds the resolved on-disk folder.
  if (op == Op::AdsConnect101 && request.slots[0].present)
    connect_folder = ConnectStringValue(request.slots[0].bytes, "Data Source");

  CallFrame frame(request);
  remote::Response response;
  response.result = Run(op, frame);
  if (response.result != 0) {
    uint32_t code = 0;
    std::string text(kMaxErrorText, '\0');
    // The buffer is 64 KiB and its size is passed as the length; the text is then cut to the
    // length the engine reports, at most one byte under the buffer.
    uint16_t length = uint16_t(std::min<size_t>(text.size(), 65535));
    api::LastError(&code, text.data(), &length);
    text.resize(std::min<size_t>(length, text.size() - 1));
    response.error_text = std::move(text);
  }
  response.slots = frame.Outs();

  const remote::Signature& sig = remote::kSignatures[size_t(op)];
  // Handles go into owned_ whatever the result, so any non-zero handle returned can be named in
  // later requests.
  for (size_t i = 0; i < sig.count; ++i) {
    remote::Slot& out = response.slots[i];
    if (sig.kinds[i] == ParamKind::kHandleOut && out.present && out.number != 0)
      owned_.insert(out.number);
    if (sig.kinds[i] == ParamKind::kHandleArrayOut)
      for (uint32_t h : out.handles) owned_.insert(h);
  }
  if (response.result == 0) {
    if (op == Op::AdsConnect101) {
      std::string folder = connect_folder;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      // The third slot carries the new connection's handle.
      connections_[response.slots[2].number] = folder;
    } else if (op == Op::AdsDisconnect) {
      connections_.erase(request.slots[0].number);
    } else if (op == Op::AdsGetConnectionType && response.slots[1].present) {
      response.slots[1].number = IX_CONNECTION_REMOTE;
    }
  }
  return response;
}

void SessionCalls::Release() {
  // The map is cleared afterwards, so a second call disconnects nothing.
  for (const auto& [handle, folder] : connections_) api::Impl_AdsDisconnect(handle);
  connections_.clear();
}

}  // namespace inxbld::dbengine::server
