// Loopback sockets of the real Env.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/env.h"

namespace inxbld::platform {
namespace {

// Listening on port 0 takes any free port, so the listener's real port must be non-zero before the
// client can connect to it.
TEST(Loopback, EchoBetweenTwoThreads) {
  Env* env = Env::Default();
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env->ListenLoopback(0, &listener).ok());
  ASSERT_NE(listener->Port(), 0);

  Status server_status;
  auto server = env->StartThread([&] {
    std::unique_ptr<Socket> peer;
    server_status = listener->Accept(&peer);
    if (!server_status.ok()) return;
    char buf[5];
    for (;;) {  // echoes 5-byte messages until the client ends the stream
      Status s = peer->ReceiveAll(buf, sizeof buf);
      if (!s.ok()) {
        // End of stream is the normal exit after the client's Shutdown, and any other receive
        // error is kept as the server's failure.
        if (s.code() != kErrorHandleEof) server_status = s;
        return;
      }
      server_status = peer->SendAll(buf, sizeof buf);
      if (!server_status.ok()) return;
    }
  });

  std::unique_ptr<Socket> client;
  ASSERT_TRUE(env->ConnectLoopback(listener->Port(), &client).ok());
  for (const std::string message : {"hello", "world"}) {
    ASSERT_TRUE(client->SendAll(message.data(), message.size()).ok());
    char back[5];
    ASSERT_TRUE(client->ReceiveAll(back, sizeof back).ok());
    EXPECT_EQ(std::string(back, sizeof back), message);
  }
  // Shutdown ends the client's sending side. The server reads this as kErrorHandleEof and leaves
  // its loop, otherwise Join would not return.
  client->Shutdown();
  server->Join();
  EXPECT_TRUE(server_status.ok()) << server_status.ToString();
}

TEST(Loopback, AcceptFailsOnceClosedEvenWhenAlreadyWaiting) {
  Env* env = Env::Default();
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env->ListenLoopback(0, &listener).ok());
  Status waiting;
  auto thread = env->StartThread([&] {
    std::unique_ptr<Socket> peer;
    waiting = listener->Accept(&peer);
  });
  // Close may come before or after the thread enters Accept. Either way Accept must fail, and so
  // must any later call.
  listener->Close();
  thread->Join();
  EXPECT_FALSE(waiting.ok());
  std::unique_ptr<Socket> peer;
  EXPECT_FALSE(listener->Accept(&peer).ok());
}

TEST(Loopback, ConnectingToAClosedPortIsRefused) {
  Env* env = Env::Default();
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env->ListenLoopback(0, &listener).ok());
  const uint16_t port = listener->Port();
  // Destroying the listener frees the port, and the refusal status must name that port in its
  // message.
  listener.reset();
  std::unique_ptr<Socket> client;
  Status s = env->ConnectLoopback(port, &client);
  EXPECT_EQ(s.code(), kErrorConnectionRefused);
  EXPECT_NE(s.message().find(std::to_string(port)), std::string::npos);
}

}  // namespace
}  // namespace inxbld::platform
