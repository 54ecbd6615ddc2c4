// One client's view of the engine on the server: runs its decoded requests on the server's
// local engine (in this process), and remembers what the client holds so that it can all be
// released when the client goes away.
//
// Promises:
//  * A request may name only handles that this session was given (any other is 5018), so a
//    client never reaches another client's connections, tables or statements.
//  * Connect paths and table names are kept inside the served folder (6423 otherwise); a
//    connect always asks the engine for a local connection, and AdsGetConnectionType
//    answers IX_CONNECTION_REMOTE.
//  * Release disconnects every connection the session opened (closing their tables,
//    statements and cursors); it is safe to call twice.
//
// Thread safety: one thread per session; the engine serialises calls between sessions. The
// engine's last error is per thread and is read right after the call, on the same thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "dbengine/protocol/request_codec.h"
#include "dbengine/server/served_folder.h"

namespace inxbld::dbengine::server {

class SessionCalls {
 public:
  explicit SessionCalls(const ServedFolder& folder) : folder_(folder) {}
  ~SessionCalls() { Release(); }
  SessionCalls(const SessionCalls&) = delete;
  SessionCalls& operator=(const SessionCalls&) = delete;

  remote::Response Execute(remote::Request request);
  void Release();

  size_t open_connections() const { return connections_.size(); }

 private:
  remote::Response Refuse(uint32_t code, std::string text) const;
  remote::Response CheckPaths(remote::Request* request) const;

  const ServedFolder& folder_;
  std::set<uint32_t> owned_;                     // every handle given out to this client
  std::map<uint32_t, std::string> connections_;  // open connection -> its folder
};

}  // namespace inxbld::dbengine::server
