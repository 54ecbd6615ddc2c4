/*
 * Runs a listener, one thread per accepted stream, and a watchman thread that closes streams which
 * send no hello in time. Each client thread greets its stream, then loops through receive, decode,
 * execute and send until a step fails, and finally releases the session's connections. mu_ guards
 * clients_ and next_id_, while done, greeted, active_ and stopping_ are atomics read across
 * threads. Stop runs in a fixed order: close the listener, join the accept thread, wake and join
 * the watchman, then shut every stream and join its thread.
 */
#include "dbengine/server/database_server.h"

#include <algorithm>

#include "dbengine/common/error_codes.h"
#include "dbengine/protocol/request_codec.h"
#include "dbengine/protocol/wire_format.h"
#include "dbengine/server/session_calls.h"

namespace inxbld::dbengine::server {

DatabaseServer::DatabaseServer(platform::Env* env, const std::string& folder,
                               remote::ServerAddress address, Log log)
    : env_(env), folder_(env, folder), address_(std::move(address)), log_(std::move(log)) {}

DatabaseServer::~DatabaseServer() { Stop(); }

EngineStatus DatabaseServer::Start() {
  platform::Status s = env_->ListenTcp(address_.address, address_.port, &listener_);
  if (!s.ok())
    return EngineStatus::Error(code::kServerNotFound,
                               "Cannot listen at " + address_.Text() + ": " + s.ToString());
  port_ = listener_->Port();
  log_("serving " + folder_.root() + " at " + address_.address + ":" + std::to_string(port_));
  accept_thread_ = env_->StartThread([this] { AcceptLoop(); });
  hello_watch_thread_ = env_->StartThread([this] { WatchHellos(); });
  return EngineStatus::Ok();
}

void DatabaseServer::AcceptLoop() {
  for (;;) {
    std::unique_ptr<platform::Socket> socket;
    platform::Status s = listener_->Accept(&socket);
    if (!s.ok()) {
      if (!stopping_.load()) log_("accepting stopped: " + s.ToString());
      return;
    }
    // Finished clients are joined and removed on each accept, so clients_ does not grow with every
    // stream ever served.
    ReapFinished();
    std::lock_guard<std::mutex> lock(mu_);
    // This is checked under mu_ so that no client is added after Stop has swapped clients_ out.
    if (stopping_.load()) return;
    auto client = std::make_unique<Client>();
    client->id = next_id_++;
    client->accepted = std::chrono::steady_clock::now();
    client->stream = std::make_shared<remote::FrameStream>(std::move(socket));
    Client* raw = client.get();
    clients_.push_back(std::move(client));
    // The thread handle is stored while mu_ is held, so ReapFinished, which checks under mu_,
    // never takes a client before its handle is set.
    raw->thread = env_->StartThread([this, raw] {
      Serve(raw);
      raw->done.store(true);
    });
  }
}

void DatabaseServer::WatchHellos() {
  const auto timeout = std::chrono::seconds(address_.hello_timeout_seconds);
  // With a 10 s time-out the list is checked every 250 ms; a time-out shorter than 250 ms is used
  // as the tick itself.
  const auto tick = std::min<std::chrono::steady_clock::duration>(
      std::chrono::milliseconds(250), timeout);
  std::unique_lock<std::mutex> lock(mu_);
  while (!stopping_.load()) {
    stop_cv_.wait_for(lock, tick, [this] { return stopping_.load(); });
    const auto now = std::chrono::steady_clock::now();
    for (auto& c : clients_) {
      if (c->greeted.load() || now - c->accepted < timeout) continue;
      // Marking the client as greeted keeps the next tick from shutting the same stream again.
      c->greeted.store(true);  // closed once
      log_("client " + std::to_string(c->id) + ": no hello within " +
           std::to_string(address_.hello_timeout_seconds) + " s; closed");
      c->stream->Shutdown();
    }
  }
}

void DatabaseServer::ReapFinished() {
  std::list<std::unique_ptr<Client>> finished;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      if ((*it)->done.load() && (*it)->thread) {
        finished.push_back(std::move(*it));
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Threads are joined outside mu_, so the lock is not held while waiting for a thread to end.
  for (auto& c : finished) c->thread->Join();
}

bool DatabaseServer::Greet(Client* client, remote::FrameStream& stream) {
  const std::string who = "client " + std::to_string(client->id);
  std::string hello;
  platform::Status s = stream.Receive(&hello);
  if (!s.ok()) {
    log_(who + ": no hello (" + s.ToString() + ")");
    return false;
  }
  uint16_t version = 0;
  uint32_t fingerprint = 0;
  if (!remote::DecodeHello(hello, &version, &fingerprint)) {
    log_(who + ": not a client of this server (bad hello); closed");
    return false;
  }
  uint32_t refusal = 0;
  std::string text;
  if (version != remote::kProtocolVersion || fingerprint != remote::ListFingerprint()) {
    refusal = code::kServerProtocol;
    text = "The database server speaks protocol version " +
           std::to_string(remote::kProtocolVersion) + "; the client speaks version " +
           std::to_string(version) + " of another build.";
  } else if (active_.load() > address_.max_clients) {
    refusal = code::kServerBusy;
    text = "The database server already serves its limit of " +
           std::to_string(address_.max_clients) + " clients.";
  }
  stream.Send(remote::EncodeHelloAnswer(refusal, text));
  if (refusal != 0) log_(who + ": refused: " + text);
  return refusal == 0;
}

void DatabaseServer::Serve(Client* client) {
  const std::string who = "client " + std::to_string(client->id);
  remote::FrameStream& stream = *client->stream;
  ++active_;
  SessionCalls calls(folder_);
  const bool greeted = Greet(client, stream);
  // This is set even when the greeting failed, so the watchman leaves the stream to this thread's
  // own shutdown.
  client->greeted.store(true);
  if (greeted) {
    for (;;) {
      std::string payload;
      platform::Status s = stream.Receive(&payload);
      if (!s.ok()) {
        // Only invalid-parameter failures are logged; any other receive failure ends the session
        // without a line.
        if (s.code() == platform::kErrorInvalidParameter)
          log_(who + ": " + s.message() + "; closed");
        break;
      }
      remote::Request request;
      std::string why;
      if (!remote::DecodeRequest(payload, &request, &why)) {
        log_(who + ": malformed message (" + why + "); closed");
        break;
      }
      const remote::Op op = request.op;
      const remote::Response response = calls.Execute(std::move(request));
      s = stream.Send(remote::EncodeResponse(op, response));
      if (!s.ok()) break;
    }
  }
  // The count is read before Release, which empties the connection map.
  const size_t held = calls.open_connections();
  calls.Release();
  stream.Shutdown();
  if (held > 0 && !stopping_.load())
    log_(who + ": gone; released " + std::to_string(held) + " open connection(s)");
  --active_;
}

void DatabaseServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (listener_) listener_->Close();
  if (accept_thread_) accept_thread_->Join();
  {
    // Locking and releasing mu_ here means the watchman is either already waiting and gets the
    // notify, or sees stopping_ before it waits again.
    std::lock_guard<std::mutex> lock(mu_);  // the watchman checks stopping_ under mu_
  }
  stop_cv_.notify_all();
  if (hello_watch_thread_) hello_watch_thread_->Join();
  std::list<std::unique_ptr<Client>> clients;
  {
    std::lock_guard<std::mutex> lock(mu_);
    clients.swap(clients_);
  }
  // All streams are shut down before any thread is joined, so no join waits on a thread whose
  // stream is still open.
  for (auto& c : clients) c->stream->Shutdown();
  for (auto& c : clients)
    if (c->thread) c->thread->Join();
  log_("stopped; every table closed");
}

}  // namespace inxbld::dbengine::server
