/*
 * Opens a client session by connecting over TCP and exchanging the hello, then carries each
 * request and its response in turn under one mutex. A failure to connect or to get an answer maps
 * to 6420, an answer that does not decode maps to 6421, and a refusing result is passed on with
 * the server's own text. After Close or any stream or decode failure the session stays broken, and
 * every later Call reports 6422 with the first recorded reason.
 */
#include "dbengine/remote/server_session.h"

#include "dbengine/common/error_codes.h"
#include "dbengine/protocol/wire_format.h"

namespace inxbld::dbengine::remote {

EngineStatus ServerSession::Open(platform::Env* env, const ServerAddress& address,
                                 std::unique_ptr<ServerSession>* out) {
  std::unique_ptr<platform::Socket> socket;
  platform::Status s = env->ConnectTcp(address.address, address.port, &socket);
  if (!s.ok())
    return EngineStatus::Error(code::kServerNotFound,
                               "No database server answers at " + address.Text() + " (" +
                                   s.ToString() + ").");
  auto stream = std::make_unique<FrameStream>(std::move(socket));
  std::string answer;
  s = stream->Send(EncodeHello());
  if (s.ok()) s = stream->Receive(&answer);
  if (!s.ok())
    return EngineStatus::Error(code::kServerNotFound, "The database server at " +
                                                          address.Text() +
                                                          " closed the connection at once (" +
                                                          s.ToString() + ").");
  uint32_t result = 0;
  std::string text;
  if (!DecodeHelloAnswer(answer, &result, &text))
    return EngineStatus::Error(code::kServerProtocol, "The program at " + address.Text() +
                                                          " does not answer as a database server.");
  // The server's code and text become the error as they are, for example 6424 when its client
  // limit is reached.
  if (result != 0) return EngineStatus::Error(result, text);
  out->reset(new ServerSession(std::move(stream), address.Text()));
  return EngineStatus::Ok();
}

ServerSession::~ServerSession() { Close(); }

void ServerSession::Close() {
  // Taking the lock waits for a Call in progress, so the stream is not shut down in the middle of
  // an exchange; a reason already recorded by Lost is kept.
  std::lock_guard<std::mutex> lock(mu_);
  if (stream_) stream_->Shutdown();
  broken_ = true;
  if (broken_why_.empty()) broken_why_ = "the session was closed";
}

// Called only from Call, with mu_ held.
EngineStatus ServerSession::Lost(const std::string& why) {
  broken_ = true;
  broken_why_ = why;
  stream_->Shutdown();
  return EngineStatus::Error(code::kServerConnectionLost,
                             "The connection to the database server at " + address_ +
                                 " was lost (" + why + ").");
}

EngineStatus ServerSession::Call(const Request& request, Response* response) {
  const std::string payload = EncodeRequest(request);
  // Checked before the lock and the send, so an oversized request fails as an invalid argument and
  // leaves the session usable, instead of failing in Send and breaking the session through Lost.
  if (payload.size() > kMaxFrameBytes)
    return EngineStatus::Error(code::kInvalidArgument,
                               "The arguments of " +
                                   std::string(kSignatures[size_t(request.op)].name) +
                                   " exceed the server protocol's limit of " +
                                   std::to_string(kMaxFrameBytes) + " bytes.");
  std::lock_guard<std::mutex> lock(mu_);
  if (broken_)
    return EngineStatus::Error(code::kServerConnectionLost,
                               "The connection to the database server at " + address_ +
                                   " was lost (" + broken_why_ + ").");
  platform::Status s = stream_->Send(payload);
  std::string answer;
  if (s.ok()) s = stream_->Receive(&answer);
  if (!s.ok()) return Lost(s.ToString());
  std::string why;
  if (!DecodeResponse(request.op, answer, response, &why)) return Lost(why);
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::remote
