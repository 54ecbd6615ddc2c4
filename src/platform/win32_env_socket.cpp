// Win32Env: TCP streams through Winsock.
#include "platform/win32_api.h"

#include <atomic>
#include <mutex>

#include "platform/win32_env.h"
#include "platform/win32_error.h"

namespace inxbld::platform {

namespace {

// Winsock is started once for the process and never stopped: sockets may live until exit.
bool StartWinsock() {
  // The lambda runs once under C++ static-initialization rules, even with several threads. A
  // failed start is remembered, and every later call fails without retrying.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string Endpoint(const std::string& address, uint16_t port) {
  return address + ":" + std::to_string(port);
}

// A numeric IPv4 address and port; false when the address is not one.
bool Ipv4(const std::string& address, uint16_t port, sockaddr_in* out) {
  *out = {};
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  // inet_pton accepts only numeric dotted form, so a host name such as "localhost" returns false,
  // which callers report as an invalid parameter.
  return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

// Turns off send coalescing so small messages leave at once. A failure here is ignored.
void NoDelay(SOCKET s) {
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

class Win32Socket : public Socket {
 public:
  Win32Socket(SOCKET s, std::string name) : s_(s), name_(std::move(name)) {}
  ~Win32Socket() override { closesocket(s_); }

  Status SendAll(const char* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      // Each call passes at most 2^30 bytes so the count fits send's int parameter. Because send
      // may take fewer bytes, the loop resumes at done.
      const int chunk = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
      const int w = send(s_, data + done, chunk, 0);
      if (w == SOCKET_ERROR) return LastSocketError(name_);
      done += static_cast<size_t>(w);
    }
    return Status::Ok();
  }

  Status ReceiveAll(char* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      const int chunk = static_cast<int>(std::min<size_t>(n - done, 1u << 30));
      const int r = recv(s_, buf + done, chunk, 0);
      if (r == SOCKET_ERROR) return LastSocketError(name_);
      // Zero means the peer closed its side before n bytes came. The bytes already received stay
      // in buf, but the call reports end of file.
      if (r == 0) return Fail(kErrorHandleEof, name_);
      done += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

  // Stops both directions without closing; the socket itself is closed only by the destructor.
  void Shutdown() override { shutdown(s_, SD_BOTH); }

 private:
  SOCKET s_;
  std::string name_;
};

// Accept waits on two events: the listening socket's FD_ACCEPT (WSAEventSelect) and one that
// Close sets, so Close from another thread wakes it without closing a socket still in use.
class Win32Listener : public Listener {
 public:
  Win32Listener(SOCKET s, uint16_t port, HANDLE accept_event, HANDLE close_event)
      : s_(s), port_(port), accept_event_(accept_event), close_event_(close_event) {}
  ~Win32Listener() override {
    closesocket(s_);
    WSACloseEvent(accept_event_);
    CloseHandle(close_event_);
  }
  uint16_t Port() const override { return port_; }

  Status Accept(std::unique_ptr<Socket>* out) override {
    // The name always shows the loopback address, even for a listener bound elsewhere through
    // ListenTcp.
    const std::string name = Endpoint("127.0.0.1", port_);
    for (;;) {
      if (closed_.load()) return Fail(kErrorInvalidHandle, name);
      // The reset comes before accept: a connection arriving after it sets the event again, so the
      // wait below cannot miss it.
      WSAResetEvent(accept_event_);
      const SOCKET s = accept(s_, nullptr, nullptr);
      if (s != INVALID_SOCKET) {
        // An accepted socket inherits the event selection and non-blocking mode: undo both.
        WSAEventSelect(s, nullptr, 0);
        u_long blocking = 0;
        ioctlsocket(s, FIONBIO, &blocking);
        NoDelay(s);
        *out = std::make_unique<Win32Socket>(s, name);
        return Status::Ok();
      }
      const int err = WSAGetLastError();
      // WSAEWOULDBLOCK means nothing is pending on the non-blocking socket, and WSAECONNRESET
      // means a client left before being accepted. Both lead to a wait and a retry; any other
      // error ends Accept.
      if (err != WSAEWOULDBLOCK && err != WSAECONNRESET) return Win32Error(name, err);
      HANDLE events[2] = {close_event_, accept_event_};
      const DWORD w = WaitForMultipleObjects(2, events, FALSE, INFINITE);
      // The close event is listed first, so when both are signalled the wait reports it and Close
      // wins over a pending connection.
      if (w == WAIT_OBJECT_0 || w == WAIT_FAILED) return Fail(kErrorInvalidHandle, name);
    }
  }

  void Close() override {
    // Only the first Close sets the event. Since it is manual-reset, it stays set and every later
    // wait returns at once.
    if (closed_.exchange(true)) return;
    SetEvent(close_event_);
  }

 private:
  SOCKET s_;
  uint16_t port_;
  HANDLE accept_event_, close_event_;
  // Atomic because Close may run on another thread while Accept loops.
  std::atomic<bool> closed_{false};
};

}  // namespace

Status Win32Env::ListenLoopback(uint16_t port, std::unique_ptr<Listener>* out) {
  return ListenTcp("127.0.0.1", port, out);
}

Status Win32Env::ConnectLoopback(uint16_t port, std::unique_ptr<Socket>* out) {
  return ConnectTcp("127.0.0.1", port, out);
}

// Port 0 asks the system to pick a port. getsockname then reads the chosen number back into a, so
// Port() reports the real one.
Status Win32Env::ListenTcp(const std::string& address, uint16_t port,
                           std::unique_ptr<Listener>* out) {
  const std::string name = Endpoint(address, port);
  sockaddr_in a;
  if (!Ipv4(address, port, &a)) return Fail(kErrorInvalidParameter, name);
  if (!StartWinsock()) return LastSocketError(name);
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return LastSocketError(name);
  // Windows' SO_REUSEADDR would let another program take the same port; exclusive use instead.
  const BOOL one = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  int len = sizeof a;
  HANDLE accept_event = WSA_INVALID_EVENT;
  // WSAEventSelect also makes the socket non-blocking, which is why accept can return
  // WSAEWOULDBLOCK. accept_event starts invalid so the cleanup knows whether it was created.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 64) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
      (accept_event = WSACreateEvent()) == WSA_INVALID_EVENT ||
      WSAEventSelect(s, accept_event, FD_ACCEPT) != 0) {
    // The error is read before cleanup, so the closing calls cannot replace it.
    const int err = WSAGetLastError();
    if (accept_event != WSA_INVALID_EVENT) WSACloseEvent(accept_event);
    closesocket(s);
    return Win32Error(name, static_cast<uint32_t>(err));
  }
  HANDLE close_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (close_event == nullptr) {
    Status failed = LastWin32Error(name);
    WSACloseEvent(accept_event);
    closesocket(s);
    return failed;
  }
  *out = std::make_unique<Win32Listener>(s, ntohs(a.sin_port), accept_event, close_event);
  return Status::Ok();
}

Status Win32Env::ConnectTcp(const std::string& address, uint16_t port,
                            std::unique_ptr<Socket>* out) {
  const std::string name = Endpoint(address, port);
  sockaddr_in a;
  if (!Ipv4(address, port, &a)) return Fail(kErrorInvalidParameter, name);
  if (!StartWinsock()) return LastSocketError(name);
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return LastSocketError(name);
  // A refused connection comes back as WSAECONNREFUSED, which Win32Error renames to
  // kErrorConnectionRefused.
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    Status failed = LastSocketError(name);
    closesocket(s);
    return failed;
  }
  NoDelay(s);
  *out = std::make_unique<Win32Socket>(s, name);
  return Status::Ok();
}

}  // namespace inxbld::platform
