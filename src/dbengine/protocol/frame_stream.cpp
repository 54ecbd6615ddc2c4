/*
 * Carries one length-prefixed payload per call over the owned socket. Send joins the header and
 * payload into one buffer and writes it in a single SendAll. Receive reads the fixed-size header,
 * checks the announced length, then fills the caller's string chunk by chunk.
 */
#include "dbengine/protocol/frame_stream.h"

#include <algorithm>

#include "dbengine/protocol/wire_format.h"

namespace inxbld::dbengine::remote {

platform::Status FrameStream::Send(std::string_view payload) {
  if (payload.size() > kMaxFrameBytes)
    return platform::Status::Error(platform::kErrorInvalidParameter,
                                   "a message of " + std::to_string(payload.size()) +
                                       " bytes exceeds the frame limit");
  // Header and payload share one buffer so the whole frame goes out through one SendAll call.
  std::string frame = FrameHeader(uint32_t(payload.size()));
  frame.append(payload);
  return socket_->SendAll(frame.data(), frame.size());
}

platform::Status FrameStream::Receive(std::string* payload) {
  char header[kFrameHeaderBytes];
  platform::Status s = socket_->ReceiveAll(header, sizeof header);
  if (!s.ok()) return s;
  uint32_t n = 0;
  if (!ParseFrameHeader(header, &n))
    return platform::Status::Error(platform::kErrorInvalidParameter,
                                   "a frame announces more than " +
                                       std::to_string(kMaxFrameBytes) + " bytes");
  // The payload grows as it arrives, so a peer announcing a large frame and sending little
  // holds no more memory than it has sent.
  constexpr size_t kChunk = 64 * 1024;
  payload->clear();
  // Example: n = 150000 reads 65536, then 65536, then 18928 bytes, each resize adding only the
  // part about to be read.
  while (payload->size() < n) {
    const size_t at = payload->size();
    const size_t part = std::min<size_t>(kChunk, n - at);
    payload->resize(at + part);
    s = socket_->ReceiveAll(payload->data() + at, part);
    if (!s.ok()) return s;
  }
  return platform::Status::Ok();
}

}  // namespace inxbld::dbengine::remote
