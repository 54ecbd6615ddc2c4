/*
 * Maps handles to their sessions under one mutex; retiring a session moves each of its handles
 * from live_ to retired_ and keeps whether it was a connection, so Find can tell a stale handle
 * from an unknown one.
 */
#include "dbengine/remote/handle_registry.h"

namespace inxbld::dbengine::remote {

void HandleRegistry::Adopt(uint32_t handle, const std::shared_ptr<ServerSession>& session,
                           bool connection) {
  std::lock_guard<std::mutex> lock(mu_);
  // This overwrites any earlier owner; a handle that is also in retired_ is still found live,
  // because Find looks in live_ first.
  live_[handle] = session;
  if (connection) connections_.insert(handle);
}

std::shared_ptr<ServerSession> HandleRegistry::Find(uint32_t handle, Retired* retired) {
  std::lock_guard<std::mutex> lock(mu_);
  *retired = Retired::kNever;
  auto it = live_.find(handle);
  if (it != live_.end()) return it->second;
  auto r = retired_.find(handle);
  if (r != retired_.end()) *retired = r->second ? Retired::kConnection : Retired::kOther;
  return nullptr;
}

std::shared_ptr<ServerSession> HandleRegistry::Any() {
  std::lock_guard<std::mutex> lock(mu_);
  // live_ is ordered, so this is the session of the lowest handle.
  return live_.empty() ? nullptr : live_.begin()->second;
}

void HandleRegistry::RetireSession(const std::shared_ptr<ServerSession>& session) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->second == session) {
      const bool connection = connections_.erase(it->first) > 0;
      retired_[it->first] = connection;
      it = live_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace inxbld::dbengine::remote
