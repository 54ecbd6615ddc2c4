// Frames over a socket: payloads of any size up to the limit arrive whole, a header above the
// limit is refused without reading on, and a peer that stops mid-frame is an error.
#include "dbengine/protocol/frame_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dbengine/protocol/wire_format.h"

namespace inxbld::dbengine::remote {
namespace {

// A socket over two in-memory byte strings; receiving past the end is end of file.
class MemorySocket : public platform::Socket {
 public:
  explicit MemorySocket(std::string incoming, std::string* sent)
      : incoming_(std::move(incoming)), sent_(sent) {}
  platform::Status SendAll(const char* data, size_t n) override {
    sent_->append(data, n);
    return platform::Status::Ok();
  }
  platform::Status ReceiveAll(char* buf, size_t n) override {
    if (incoming_.size() - at_ < n) {
      at_ = incoming_.size();
      return platform::Status::Error(platform::kErrorHandleEof, "memory socket");
    }
    std::copy_n(incoming_.data() + at_, n, buf);
    at_ += n;
    received_ += n;
    return platform::Status::Ok();
  }
  void Shutdown() override {}
  size_t received() const { return received_; }

 private:
  std::string incoming_;
  std::string* sent_;
  size_t at_ = 0, received_ = 0;
};

TEST(FrameStream, PayloadsArriveWhole) {
  for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(65537), size_t(300000)}) {
    std::string payload(size, '\0');
    for (size_t i = 0; i < size; ++i) payload[i] = char(i * 7);
    std::string wire;
    FrameStream sender(std::make_unique<MemorySocket>("", &wire));
    ASSERT_TRUE(sender.Send(payload).ok());
    std::string unused;
    FrameStream receiver(std::make_unique<MemorySocket>(wire + wire, &unused));
    for (int twice = 0; twice < 2; ++twice) {
      std::string got = "left over";
      ASSERT_TRUE(receiver.Receive(&got).ok()) << size;
      EXPECT_EQ(got, payload) << size;
    }
  }
}

TEST(FrameStream, OversizedAndCutFramesAreRefused) {
  std::string unused;
  // Over the limit: refused after the header, nothing more is read.
  auto socket = std::make_unique<MemorySocket>(FrameHeader(kMaxFrameBytes + 1) + "abc", &unused);
  MemorySocket* raw = socket.get();
  FrameStream over(std::move(socket));
  std::string got;
  EXPECT_EQ(over.Receive(&got).code(), platform::kErrorInvalidParameter);
  EXPECT_EQ(raw->received(), kFrameHeaderBytes);
  // A frame announcing a megabyte and ending after ten bytes.
  FrameStream cut(std::make_unique<MemorySocket>(FrameHeader(1 << 20) + "0123456789", &unused));
  EXPECT_EQ(cut.Receive(&got).code(), platform::kErrorHandleEof);
  // Sending more than the limit is refused before anything goes out.
  std::string wire;
  FrameStream sender(std::make_unique<MemorySocket>("", &wire));
  EXPECT_FALSE(sender.Send(std::string(kMaxFrameBytes + 1, 'x')).ok());
  EXPECT_TRUE(wire.empty());
}

}  // namespace
}  // namespace inxbld::dbengine::remote
