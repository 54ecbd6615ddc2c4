// Win32Env: module and executable names, version resources, DLLs.
#include "platform/win32_api.h"
#include <winver.h>

#include <vector>

#include "platform/win32_env.h"
#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace inxbld::platform {

namespace {

// An address inside this library's code, whichever module it ends up linked into.
void ModuleAnchor() {}

// Doubles the buffer until GetModuleFileNameW returns a count below its size, since a count equal
// to the size means the name was cut off. Starting at MAX_PATH (260), a 300-character path needs
// one retry at 520. A failed call gives an empty string, and a null module gives the executable's
// own path.
std::string ModulePath(HMODULE module) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return AnsiFromWideLossy(std::wstring_view(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

// Owns a module handle from LoadLibraryExW and frees it on destruction, so addresses returned by
// Symbol are not to be used after the object is destroyed.
class Win32Library : public SharedLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }
  void* Symbol(const std::string& name) override {
    FARPROC address = GetProcAddress(module_, name.c_str());
    // The system's error is copied into the thread's last error, where Env::LastError reads it,
    // because the function itself only returns null.
    if (address == nullptr) SetThreadLastError(static_cast<uint32_t>(GetLastError()));
    return reinterpret_cast<void*>(address);
  }

 private:
  HMODULE module_;
};

}  // namespace

std::string Win32Env::ExecutableFileName() { return ModulePath(nullptr); }

std::string Win32Env::ModuleFileName() {
  HMODULE module = nullptr;
  // The module holding ModuleAnchor is found without raising its reference count, so no
  // FreeLibrary is owed. If the lookup fails, the executable's name is returned.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ModuleAnchor), &module)) {
    return ExecutableFileName();
  }
  return ModulePath(module);
}

VersionNumbers Win32Env::GetFileVersion(const std::string& path) {
  VersionNumbers v;
  const std::wstring wide = WideFromAnsi(path);
  DWORD ignored = 0;
  // Every early return below leaves VersionNumbers default-constructed.
  const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return v;
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, data.data())) return v;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
    return v;
  }
  // Each 32-bit field holds two numbers: MS 0x00050002 and LS 0x00030007 give 5.2.3.7.
  v.major = HIWORD(fixed->dwFileVersionMS);
  v.minor = LOWORD(fixed->dwFileVersionMS);
  v.release = HIWORD(fixed->dwFileVersionLS);
  v.build = LOWORD(fixed->dwFileVersionLS);
  return v;
}

Status Win32Env::LoadLibrary(const std::string& path, std::unique_ptr<SharedLibrary>* out) {
  // A library given with its folder finds its own dependencies beside itself first.
  const bool has_folder = path.find_first_of("/\\") != std::string::npos;
  HMODULE module = LoadLibraryExW(WideFromAnsi(path).c_str(), nullptr,
                                  has_folder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  if (module == nullptr) return LastWin32Error(path);
  *out = std::make_unique<Win32Library>(module);
  return Status::Ok();
}

}  // namespace inxbld::platform
