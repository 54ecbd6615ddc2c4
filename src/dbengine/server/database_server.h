// The database server: serves the free tables of one folder to remote clients of the
// communication module. It listens on the configured address, runs a thread per client (through
// platform::Env) and executes each client's requests on the local engine of this process, so
// tables opened through the server are opened by this process with the engine's own share
// modes: in use for everyone, local programs included.
//
// Promises:
//  * A client whose stream ends, breaks, sends a frame over the limit or a malformed message
//    loses its stream, and every connection it held is disconnected (tables closed); the
//    server and the other clients go on.
//  * A stream that sends no hello within the configured time-out is closed by a watchman
//    thread, so silent connections cannot hold the client slots (MAX_CLIENTS).
//  * Stop stops accepting, ends every client's stream, waits for their threads and releases
//    everything they held. After Stop no table stays open.
//  * Every event worth an administrator's notice goes to the log callback as one line.
//
// Thread safety: Start and Stop from one controlling thread; the log callback is called from
// client threads and must be thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "dbengine/common/engine_status.h"
#include "dbengine/protocol/frame_stream.h"
#include "dbengine/protocol/server_address.h"
#include "dbengine/server/served_folder.h"
#include "platform/env.h"

namespace inxbld::dbengine::server {

class DatabaseServer {
 public:
  using Log = std::function<void(const std::string&)>;

  // folder: the served folder (must exist); env must outlive the server.
  DatabaseServer(platform::Env* env, const std::string& folder, remote::ServerAddress address,
                 Log log);
  ~DatabaseServer();

  // Listens and starts accepting. Fails (6420 with the reason) when the address is taken.
  EngineStatus Start();
  // The port listened on (the free one picked for port 0).
  uint16_t port() const { return port_; }
  void Stop();

 private:
  struct Client {
    uint64_t id = 0;
    std::shared_ptr<remote::FrameStream> stream;
    std::unique_ptr<platform::Thread> thread;
    std::atomic<bool> done{false};
    std::atomic<bool> greeted{false};  // the hello was answered, or the stream ended first
    std::chrono::steady_clock::time_point accepted;
  };

  void AcceptLoop();
  void Serve(Client* client);
  bool Greet(Client* client, remote::FrameStream& stream);
  // Closes the streams whose hello is overdue, until Stop.
  void WatchHellos();
  void ReapFinished();

  platform::Env* env_;
  ServedFolder folder_;
  remote::ServerAddress address_;
  Log log_;
  uint16_t port_ = 0;
  std::unique_ptr<platform::Listener> listener_;
  std::unique_ptr<platform::Thread> accept_thread_;
  std::unique_ptr<platform::Thread> hello_watch_thread_;
  std::condition_variable stop_cv_;  // wakes the watchman at Stop; with mu_
  std::mutex mu_;
  std::list<std::unique_ptr<Client>> clients_;
  std::atomic<uint32_t> active_{0};
  std::atomic<bool> stopping_{false};
  uint64_t next_id_ = 1;
};

}  // namespace inxbld::dbengine::server
