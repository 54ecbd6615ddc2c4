/*
 * Frames payloads over a socket: Send puts the length header before the payload and writes both in
 * one SendAll, and Receive reads the header, checks the limit, then reads exactly that many
 * payload bytes.
 */
#include "dbengine/remote/frame_stream.h"

#include "dbengine/remote/wire_format.h"

namespace inxbld::dbengine::remote {

platform::Status FrameStream::Send(std::string_view payload) {
  // Checked here because FrameHeader assumes that n is within the limit.
  if (payload.size() > kMaxFrameBytes)
    return platform::Status::Error(platform::kErrorInvalidParameter,
                                   "a message of " + std::to_string(payload.size()) +
                                       " bytes exceeds the frame limit");
  std::string frame = FrameHeader(uint32_t(payload.size()));
  frame.append(payload);
  return socket_->SendAll(frame.data(), frame.size());
}

platform::Status FrameStream::Receive(std::string* payload) {
  char header[kFrameHeaderBytes];
  platform::Status s = socket_->ReceiveAll(header, sizeof header);
  if (!s.ok()) return s;
  uint32_t n = 0;
  // The length is rejected before the resize, so an oversized header never causes a large
  // allocation.
  if (!ParseFrameHeader(header, &n))
    return platform::Status::Error(platform::kErrorInvalidParameter,
                                   "a frame announces more than " +
                                       std::to_string(kMaxFrameBytes) + " bytes");
  payload->resize(n);
  return n == 0 ? platform::Status::Ok() : socket_->ReceiveAll(payload->data(), n);
}

}  // namespace inxbld::dbengine::remote
