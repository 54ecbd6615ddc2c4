// The communication module's table of handles: which server session each handle it gave out
// belongs to. Every handle is tagged with kIxRemoteHandleBit before it leaves the module, so
// it never meets a local engine handle.
//
// Promises:
//  * A handle adopted for a session resolves to it until the session's connection is retired
//    (AdsDisconnect, or a failed connect); afterwards it resolves to nothing, and Retired
//    tells whether it was a connection handle (5024 on a second AdsDisconnect) or another.
//  * Retiring drops the registry's reference to the session, which closes it once no call is
//    using it any more.
//
// Thread safety: all methods may be called from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "dbengine/remote/server_session.h"

namespace inxbld::dbengine::remote {

class HandleRegistry {
 public:
  enum class Retired { kNever, kConnection, kOther };

  void Adopt(uint32_t handle, const std::shared_ptr<ServerSession>& session, bool connection);
  std::shared_ptr<ServerSession> Find(uint32_t handle, Retired* retired);
  // Any live session, for the calls that take no handle; nullptr when there is none.
  std::shared_ptr<ServerSession> Any();
  // Forgets every handle of the session.
  void RetireSession(const std::shared_ptr<ServerSession>& session);

 private:
  std::mutex mu_;
  std::map<uint32_t, std::shared_ptr<ServerSession>> live_;
  std::set<uint32_t> connections_;
  std::map<uint32_t, bool> retired_;  // handle -> was a connection
};

}  // namespace inxbld::dbengine::remote
