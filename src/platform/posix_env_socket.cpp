// PosixEnv: TCP streams on the loopback interface (127.0.0.1).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>

#include "platform/posix_env.h"
#include "platform/posix_error.h"

namespace inxbld::platform {

namespace {

// The port is given in host order and htons converts it. Ipv4 uses this as a template and then
// overwrites the address.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::string Endpoint(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

class PosixSocket : public Socket {
 public:
  PosixSocket(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixSocket() override { close(fd_); }

  // Partial sends are continued until all n bytes are out. MSG_NOSIGNAL turns writing to a closed
  // peer into an EPIPE error instead of a SIGPIPE signal.
  Status SendAll(const char* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const ssize_t w = send(fd_, data + done, n - done, MSG_NOSIGNAL);
      if (w < 0) {
        if (errno == EINTR) continue;
        return PosixError(name_, errno);
      }
      done += static_cast<size_t>(w);
    }
    return Status::Ok();
  }

  Status ReceiveAll(char* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = recv(fd_, buf + done, n - done, 0);
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError(name_, errno);
      }
      // A zero-byte read means the peer closed before n bytes arrived. Bytes already received stay
      // in buf.
      if (r == 0) return Fail(kErrorHandleEof, name_);
      done += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  // Shutting down without closing wakes a send or receive blocked on another thread, while the
  // descriptor stays valid until destruction.
  void Shutdown() override { shutdown(fd_, SHUT_RDWR); }

 private:
  int fd_;
  std::string name_;
};

// Accept waits in poll() on the listening socket and on a pipe that Close writes to, so Close
// from another thread wakes it without closing a descriptor that is still in use.
class PosixListener : public Listener {
 public:
  PosixListener(int fd, uint16_t port, int wake_read, int wake_write)
      : fd_(fd), port_(port), wake_read_(wake_read), wake_write_(wake_write) {}
  ~PosixListener() override {
    close(fd_);
    close(wake_read_);
    close(wake_write_);
  }
  uint16_t Port() const override { return port_; }

  Status Accept(std::unique_ptr<Socket>* out) override {
    for (;;) {
      if (closed_.load()) return Fail(kErrorInvalidHandle, Endpoint(port_));
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
      // poll waits with no timeout until a connection or the wake pipe is readable.
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return PosixError(Endpoint(port_), errno);
      }
      // Once the pipe is readable it stays so, because the byte is never read. Every later Accept
      // also fails, even without the closed_ check.
      if (closed_.load() || (fds[1].revents & POLLIN) != 0) {
        return Fail(kErrorInvalidHandle, Endpoint(port_));
      }
      const int s = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) {
        // EAGAIN and ECONNABORTED mean the pending connection went away between poll and accept,
        // so the loop polls again.
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        return PosixError(Endpoint(port_), errno);
      }
      const int one = 1;
      // TCP_NODELAY sends small messages at once instead of batching them. A failure here is
      // ignored.
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      *out = std::make_unique<PosixSocket>(s, Endpoint(port_));
      return Status::Ok();
    }
  }

  void Close() override {
    // exchange lets only the first Close shut down and write the wake byte; later calls return at
    // once.
    if (closed_.exchange(true)) return;
    shutdown(fd_, SHUT_RDWR);
    const char byte = 1;
    while (write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
    }
  }

 private:
  int fd_;
  uint16_t port_;
  int wake_read_, wake_write_;
  // Atomic because Close and Accept run on different threads.
  std::atomic<bool> closed_{false};
};

// A numeric IPv4 address and port; false when the address is not one.
bool Ipv4(const std::string& address, uint16_t port, sockaddr_in* out) {
  *out = Loopback(port);
  // Only a dotted-decimal IPv4 address is accepted; host names give false.
  return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

}  // namespace

Status PosixEnv::ListenLoopback(uint16_t port, std::unique_ptr<Listener>* out) {
  return ListenTcp("127.0.0.1", port, out);
}

Status PosixEnv::ConnectLoopback(uint16_t port, std::unique_ptr<Socket>* out) {
  return ConnectTcp("127.0.0.1", port, out);
}

Status PosixEnv::ListenTcp(const std::string& address, uint16_t port,
                           std::unique_ptr<Listener>* out) {
  const std::string name = address + ":" + std::to_string(port);
  sockaddr_in a;
  if (!Ipv4(address, port, &a)) return Fail(kErrorInvalidParameter, name);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return PosixError(name, errno);
  const int one = 1;
  // SO_REUSEADDR lets a restarted listener bind while earlier connections on the port linger in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof a;
  // getsockname reads back the bound port. With port 0 the system picks one, and Port() reports
  // that choice.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    const int err = errno;
    close(fd);
    return PosixError(name, err);
  }
  int wake[2];
  // The wake pipe is made only after bind and listen succeed. If it fails, the socket is closed.
  if (pipe2(wake, O_CLOEXEC) != 0) {
    const int err = errno;
    close(fd);
    return PosixError(name, err);
  }
  *out = std::make_unique<PosixListener>(fd, ntohs(a.sin_port), wake[0], wake[1]);
  return Status::Ok();
}

Status PosixEnv::ConnectTcp(const std::string& address, uint16_t port,
                            std::unique_ptr<Socket>* out) {
  const std::string name = address + ":" + std::to_string(port);
  sockaddr_in a;
  if (!Ipv4(address, port, &a)) return Fail(kErrorInvalidParameter, name);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return PosixError(name, errno);
  int rc;
  while ((rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    const int err = errno;
    close(fd);
    return PosixError(name, err);
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  *out = std::make_unique<PosixSocket>(fd, name);
  return Status::Ok();
}

}  // namespace inxbld::platform
