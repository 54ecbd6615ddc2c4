// Win32Env: last error, threads, clock and pauses, operating-system facts, locale formats,
// names, random numbers, environment variables.
#include "platform/win32_api.h"

#include <mutex>
#include <random>
#include <thread>

#include "platform/date_time_conv.h"
#include "platform/last_error.h"
#include "platform/win32_env.h"
#include "platform/win32_text.h"

namespace inxbld::platform {

namespace {

// User and computer names longer than this many bytes are cut by Truncated.
constexpr size_t kMaxNameBytes = 255;
constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns units

// The body starts running at construction. The destructor joins, so destroying the object waits
// for the body to end.
class Win32Thread : public Thread {
 public:
  explicit Win32Thread(std::function<void()> body) : thread_(std::move(body)) {}
  ~Win32Thread() override { Join(); }
  void Join() override {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// GetLocaleInfoEx counts the terminating NUL, so n <= 1 means failure or an empty value, and n - 1
// drops the NUL. For "M/d/yyyy", n is 9 and 8 characters are kept.
std::string LocaleText(LCTYPE what, const char* fallback) {
  wchar_t buf[128];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, 128);
  if (n <= 1) return fallback;
  return AnsiFromWideLossy(std::wstring_view(buf, static_cast<size_t>(n - 1)));
}

std::string Truncated(std::string name) {
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  return name;
}

}  // namespace

// Division is floored so instants before a whole second round down. since_epoch -5 (500 ns before
// 1970) gives seconds -1 and rest 9999995, which is 999999500 ns.
DateTime DateTimeFromFileTime(uint32_t low, uint32_t high) {
  const uint64_t t = static_cast<uint64_t>(high) << 32 | low;
  const int64_t since_epoch = static_cast<int64_t>(t - kFileTimeOfUnixEpoch);  // 100 ns units
  int64_t seconds = since_epoch / 10000000;
  int64_t rest = since_epoch % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return LocalDateTime(static_cast<std::time_t>(seconds), static_cast<long>(rest * 100));
}

// mt19937 is not meant to be shared across threads without locking, so mu guards it; it is seeded
// once from random_device.
struct Win32Env::RandomState {
  std::mutex mu;
  std::mt19937 generator{std::random_device{}()};
};

Win32Env::Win32Env()
    : random_(std::make_unique<RandomState>()), main_thread_id_(GetCurrentThreadId()) {}
Win32Env::~Win32Env() = default;

Env* Env::Default() {
  // Created on first call and never deleted, so no destructor runs for it at exit.
  static Env* env = new Win32Env();
  return env;
}

// Reads the per-thread value written by Fail and SetThreadLastError, not Windows' own
// GetLastError.
uint32_t Win32Env::LastError() { return ThreadLastError(); }
void Win32Env::SetLastError(uint32_t code) { SetThreadLastError(code); }

uint32_t Win32Env::CurrentThreadId() { return GetCurrentThreadId(); }

// The thread that made the Env: Env::Default() is first called on the main thread.
uint32_t Win32Env::MainThreadId() { return main_thread_id_; }

std::unique_ptr<Thread> Win32Env::StartThread(std::function<void()> body) {
  return std::make_unique<Win32Thread>(std::move(body));
}

DateTime Win32Env::Now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return DateTimeFromFileTime(ft.dwLowDateTime, ft.dwHighDateTime);
}

// The 64-bit millisecond count is cut to 32 bits, so the value wraps to zero every 2^32 ms (about
// 49.7 days).
uint32_t Win32Env::TickCount() { return static_cast<uint32_t>(GetTickCount64()); }

void Win32Env::SleepMs(uint32_t ms) { Sleep(ms); }

LocaleFormats Win32Env::GetLocaleFormats() {
  // The user's own settings, already in Windows-style patterns.
  LocaleFormats f;
  f.long_date = LocaleText(LOCALE_SLONGDATE, "dddd, MMMM d, yyyy");
  f.short_date = LocaleText(LOCALE_SSHORTDATE, "M/d/yyyy");
  f.long_time = LocaleText(LOCALE_STIMEFORMAT, "h:mm:ss tt");
  f.short_time = LocaleText(LOCALE_SSHORTTIME, "h:mm tt");
  f.am = LocaleText(LOCALE_S1159, "AM");
  f.pm = LocaleText(LOCALE_S2359, "PM");
  f.date_separator = LocaleText(LOCALE_SDATE, "/");
  f.time_separator = LocaleText(LOCALE_STIME, ":");
  f.thousands_separator = LocaleText(LOCALE_STHOUSAND, ",");
  f.decimal_separator = LocaleText(LOCALE_SDECIMAL, ".");
  return f;
}

OsVersion Win32Env::GetOsVersion() {
  // GetVersionEx reports what the program's manifest admits to; the kernel's own call tells
  // the truth.
  OsVersion v;
  v.platform_id = VER_PLATFORM_WIN32_NT;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                         reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                   : nullptr;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  // When RtlGetVersion is missing or returns a nonzero status, only platform_id is filled in.
  if (get == nullptr || get(&info) != 0) return v;
  v.platform_id = info.dwPlatformId;
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.service_pack = AnsiFromWideLossy(info.szCSDVersion);
  return v;
}

std::string Win32Env::UserName() {
  wchar_t buf[257];
  DWORD n = 257;
  // On success n includes the NUL, so n == 0 is treated as no name.
  if (!GetUserNameW(buf, &n) || n == 0) return "";
  return Truncated(AnsiFromWideLossy(std::wstring_view(buf, n - 1)));  // n counts the NUL
}

std::string Win32Env::ComputerName() {
  wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  // Unlike GetUserNameW, on success n is the length without the NUL, hence no n - 1.
  if (!GetComputerNameW(buf, &n)) return "";
  return Truncated(AnsiFromWideLossy(std::wstring_view(buf, n)));
}

uint32_t Win32Env::Random(uint32_t below) {
  // Zero gives 0 without drawing. Otherwise the result is uniform in [0, below - 1]; for example,
  // 6 gives 0 to 5.
  if (below == 0) return 0;
  std::lock_guard<std::mutex> lock(random_->mu);
  return std::uniform_int_distribution<uint32_t>(0, below - 1)(random_->generator);
}

std::string Win32Env::EnvironmentVariable(const std::string& name) {
  const std::wstring wide = WideFromAnsi(name);
  // The size query counts the NUL. The second call returns the length without it, so got >= n
  // means the value grew between calls. An empty value and a missing variable both give "".
  const DWORD n = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide.c_str(), value.data(), n);
  if (got == 0 || got >= n) return "";
  value.resize(got);
  return AnsiFromWideLossy(value);
}

}  // namespace inxbld::platform
