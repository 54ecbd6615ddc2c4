// PosixEnv: last error, threads, clock and pauses, operating-system facts, names, random numbers.
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/date_time_conv.h"
#include "platform/posix_env.h"
#include "platform/posix_error.h"

namespace inxbld::platform {

namespace {

// Length limit for the names returned here: user names longer than this are cut to it, and the
// host-name buffer is sized from it.
constexpr size_t kMaxNameBytes = 255;

// Asks the kernel for the calling thread's id with the raw gettid system call and narrows it to 32
// bits; this uses the same numbering as getpid, which MainThreadId relies on.
uint32_t Gettid() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

class PosixThread : public Thread {
 public:
  explicit PosixThread(std::function<void()> body) : thread_(std::move(body)) {}
  // Destroying the handle waits for the body to finish, so dropping the pointer StartThread
  // returned blocks until that thread ends.
  ~PosixThread() override { Join(); }
  void Join() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Leading decimal number of text at *pos, advancing past it and one following separator.
uint32_t NextNumber(const char* text, size_t* pos) {
  uint32_t value = 0;
  // Worked trace on the text "12.3-x": the first call returns 12 and skips the '.', the second
  // returns 3 and skips the '-', and the third finds no digit and returns 0 with pos left on 'x'.
  size_t i = *pos;
  while (text[i] >= '0' && text[i] <= '9') value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
  // At most one '.' or '-' is skipped, so stopping on any other character leaves pos there and
  // every later call returns 0.
  if (text[i] == '.' || text[i] == '-') ++i;
  *pos = i;
  return value;
}

}  // namespace

// One generator shared by every Random call; mt19937 carries state between draws, so mu serialises
// them. It is seeded once, from random_device, when the PosixEnv is built.
struct PosixEnv::RandomState {
  std::mutex mu;
  std::mt19937 generator{std::random_device{}()};
};

PosixEnv::PosixEnv() : random_(std::make_unique<RandomState>()) {}
PosixEnv::~PosixEnv() = default;

Env* Env::Default() {
  // Built on the first call and never deleted, so it stays usable during static destruction; C++
  // makes this first initialisation thread-safe.
  static Env* env = new PosixEnv();
  return env;
}

uint32_t PosixEnv::LastError() { return ThreadLastError(); }
void PosixEnv::SetLastError(uint32_t code) { SetThreadLastError(code); }

uint32_t PosixEnv::CurrentThreadId() { return Gettid(); }

// On Linux the main thread's id equals the process id.
uint32_t PosixEnv::MainThreadId() { return static_cast<uint32_t>(getpid()); }

// The std::thread inside PosixThread starts running body as soon as it is constructed.
std::unique_ptr<Thread> PosixEnv::StartThread(std::function<void()> body) {
  return std::make_unique<PosixThread>(std::move(body));
}

DateTime PosixEnv::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return LocalDateTime(ts.tv_sec, ts.tv_nsec);
}

// Monotonic milliseconds cut to 32 bits, so the count wraps about every 49.7 days; a difference of
// two ticks taken with unsigned subtraction stays right across one wrap.
uint32_t PosixEnv::TickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void PosixEnv::SleepMs(uint32_t ms) {
  // Worked split: 2500 ms gives 2 seconds and 500000000 nanoseconds.
  struct timespec left = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // When a signal interrupts it, nanosleep writes the unslept time back into left, so the loop
  // sleeps only the remainder; any other failure ends the pause early.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

OsVersion PosixEnv::GetOsVersion() {
  OsVersion v;
  v.platform_id = 2;  // the NT family's platform id
  struct utsname u;
  // If uname fails, only platform_id is set and the version numbers keep their OsVersion defaults.
  if (uname(&u) != 0) return v;
  size_t pos = 0;
  v.major = NextNumber(u.release, &pos);
  v.minor = NextNumber(u.release, &pos);
  v.build = NextNumber(u.release, &pos);
  // The kernel's name from uname is stored in the service_pack field.
  v.service_pack = u.sysname;
  return v;
}

std::string PosixEnv::UserName() {
  std::string name;
  // Scratch storage for the strings of the passwd entry; if the entry does not fit, getpwuid_r
  // fails and the login name is used instead.
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // The lookup uses the effective user id, not the real one.
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr) {
    name = found->pw_name;
  } else {
    char login[256] = {};
    // If both lookups fail, the result is an empty name.
    if (getlogin_r(login, sizeof login) == 0) name = login;
  }
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  return name;
}

std::string PosixEnv::ComputerName() {
  // The buffer is zeroed and gethostname is given one byte less than its size, so a terminator
  // always remains even when a long name is cut; strnlen then caps the length at kMaxNameBytes.
  char host[kMaxNameBytes + 2] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "";
  std::string name(host, strnlen(host, kMaxNameBytes));
  return name;
}

std::string PosixEnv::EnvironmentVariable(const std::string& name) {
  // An unset variable and one set to an empty value both give an empty string.
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

bool PosixEnv::StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

uint32_t PosixEnv::Random(uint32_t below) {
  // If below is 0, the result is 0 and nothing is drawn; otherwise the result is uniform over
  // 0..below-1, so below 6 yields 0 to 5.
  if (below == 0) return 0;
  std::lock_guard<std::mutex> lock(random_->mu);
  return std::uniform_int_distribution<uint32_t>(0, below - 1)(random_->generator);
}

}  // namespace inxbld::platform
