// Frames (wire_format.h) over a connected platform::Socket: one payload per Send, one per
// Receive, never more than kMaxFrameBytes. A frame header announcing more is refused before
// anything of the payload is read or allocated, and a payload is allocated as it arrives (in
// 64 KiB steps), never ahead of the bytes received; after a refusal the stream is unusable
// and the caller closes it.
//
// Thread safety: one sender and one receiver at a time; Shutdown from any thread wakes a
// blocked Receive.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::dbengine::remote {

class FrameStream {
 public:
  explicit FrameStream(std::unique_ptr<platform::Socket> socket) : socket_(std::move(socket)) {}

  platform::Status Send(std::string_view payload);
  // Fails at end of stream, on a socket error, or (kErrorInvalidParameter) on a frame header
  // above the limit.
  platform::Status Receive(std::string* payload);
  void Shutdown() { socket_->Shutdown(); }

 private:
  std::unique_ptr<platform::Socket> socket_;
};

}  // namespace inxbld::dbengine::remote
