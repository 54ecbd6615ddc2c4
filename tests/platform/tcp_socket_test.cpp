// TCP sockets on a numeric address (the database server's listener and the communication
// module's connects): loopback works by address, anything that is not an IPv4 address is
// refused before any socket is made, and Close wakes a blocked Accept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/env_wrapper.h"

namespace inxbld::platform {
namespace {

TEST(TcpSocket, ListensAndConnectsByAddress) {
  Env* env = Env::Default();
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env->ListenTcp("127.0.0.1", 0, &listener).ok());
  ASSERT_NE(listener->Port(), 0);
  std::unique_ptr<Socket> accepted;
  Status accept_status;
  auto server = env->StartThread([&] { accept_status = listener->Accept(&accepted); });
  std::unique_ptr<Socket> client;
  ASSERT_TRUE(env->ConnectTcp("127.0.0.1", listener->Port(), &client).ok());
  server->Join();
  ASSERT_TRUE(accept_status.ok()) << accept_status.ToString();
  ASSERT_TRUE(client->SendAll("ping", 4).ok());
  char back[4];
  ASSERT_TRUE(accepted->ReceiveAll(back, 4).ok());
  EXPECT_EQ(std::string(back, 4), "ping");
  // Ending the stream on one side is the end of file on the other.
  client->Shutdown();
  EXPECT_EQ(accepted->ReceiveAll(back, 1).code(), kErrorHandleEof);
}

TEST(TcpSocket, AddressesThatAreNotIpv4AreRefused) {
  Env* env = Env::Default();
  for (const char* address : {"", "localhost", "127.0.0", "127.0.0.256", "::1", "1.2.3.4 "}) {
    std::unique_ptr<Listener> listener;
    EXPECT_EQ(env->ListenTcp(address, 0, &listener).code(), kErrorInvalidParameter) << address;
    std::unique_ptr<Socket> socket;
    EXPECT_EQ(env->ConnectTcp(address, 1, &socket).code(), kErrorInvalidParameter) << address;
  }
}

TEST(TcpSocket, NobodyListeningIsConnectionRefused) {
  Env* env = Env::Default();
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env->ListenTcp("127.0.0.1", 0, &listener).ok());
  const uint16_t port = listener->Port();
  listener.reset();
  std::unique_ptr<Socket> socket;
  EXPECT_EQ(env->ConnectTcp("127.0.0.1", port, &socket).code(), kErrorConnectionRefused);
}

TEST(TcpSocket, CloseWakesABlockedAccept) {
  Env* env = Env::Default();
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env->ListenTcp("127.0.0.1", 0, &listener).ok());
  Status accept_status;
  auto waiter = env->StartThread([&] {
    std::unique_ptr<Socket> s;
    accept_status = listener->Accept(&s);
  });
  listener->Close();
  waiter->Join();
  EXPECT_FALSE(accept_status.ok());
}

// An Env without a network of its own (the defaults of Env) still serves loopback by address.
class LoopbackOnlyEnv : public EnvWrapper {
 public:
  LoopbackOnlyEnv() : EnvWrapper(Env::Default()) {}
  Status ListenTcp(const std::string& address, uint16_t port,
                   std::unique_ptr<Listener>* out) override {
    return Env::ListenTcp(address, port, out);
  }
  Status ConnectTcp(const std::string& address, uint16_t port,
                    std::unique_ptr<Socket>* out) override {
    return Env::ConnectTcp(address, port, out);
  }
};

TEST(TcpSocket, DefaultsServeLoopbackOnly) {
  LoopbackOnlyEnv env;
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(env.ListenTcp("127.0.0.1", 0, &listener).ok());
  std::unique_ptr<Socket> socket;
  EXPECT_TRUE(env.ConnectTcp("127.0.0.1", listener->Port(), &socket).ok());
  std::unique_ptr<Listener> other;
  EXPECT_EQ(env.ListenTcp("0.0.0.0", 0, &other).code(), kErrorInvalidParameter);
}

}  // namespace
}  // namespace inxbld::platform
