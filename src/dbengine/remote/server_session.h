// The client's side of one session with a database server: a TCP connection that has passed
// the hello, carrying one request and its response at a time.
//
// Promises:
//  * Open fails with 6420 when nobody answers at the address, 6421 when the server speaks
//    another protocol version or was built from another function list, 6424 when the server
//    refuses more clients; the text names the address.
//  * Call fails with 6422 once the stream breaks or the server answers with a malformed
//    message; the session then stays broken (every later Call fails the same way).
//
// Thread safety: Call may be used from any thread; calls are serialised.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "dbengine/common/engine_status.h"
#include "dbengine/protocol/frame_stream.h"
#include "dbengine/protocol/request_codec.h"
#include "dbengine/protocol/server_address.h"
#include "platform/env.h"

namespace inxbld::dbengine::remote {

class ServerSession {
 public:
  static EngineStatus Open(platform::Env* env, const ServerAddress& address,
                           std::unique_ptr<ServerSession>* out);
  ~ServerSession();

  EngineStatus Call(const Request& request, Response* response);
  // Ends the session; the server then releases whatever the session still holds.
  void Close();

 private:
  ServerSession(std::unique_ptr<FrameStream> stream, std::string address)
      : stream_(std::move(stream)), address_(std::move(address)) {}
  EngineStatus Lost(const std::string& why);

  std::mutex mu_;
  std::unique_ptr<FrameStream> stream_;
  std::string address_;
  bool broken_ = false;
  std::string broken_why_;
};

}  // namespace inxbld::dbengine::remote
