// PosixEnv: module and executable names, version records, shared libraries.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/elf_version.h"
#include "platform/posix_env.h"
#include "platform/posix_error.h"

namespace inxbld::platform {

namespace {

// An address inside this library's code, whichever module it ends up linked into.
void ModuleAnchor() {}

// Two different paths naming one file, through a link or hard link, match because device and inode
// are compared. A failed stat on either path gives false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

class PosixLibrary : public SharedLibrary {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  // The handle is closed when this object is destroyed, so addresses from Symbol must not be used
  // after that.
  ~PosixLibrary() override { dlclose(handle_); }
  void* Symbol(const std::string& name) override {
    // Calling dlerror first clears any pending error text. A missing symbol returns null and sets
    // the thread's last error to proc-not-found.
    dlerror();
    void* address = dlsym(handle_, name.c_str());
    if (address == nullptr) SetThreadLastError(kErrorProcNotFound);
    return address;
  }

 private:
  void* handle_;
};

}  // namespace

std::string PosixEnv::ExecutableFileName() {
  char buf[PATH_MAX + 1];
  // readlink does not terminate the buffer, so its returned length sizes the string. A failure
  // gives an empty name.
  const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "";
  return std::string(buf, static_cast<size_t>(n));
}

std::string PosixEnv::ModuleFileName() {
  const std::string exe = ExecutableFileName();
  Dl_info info = {};
  // dladdr on ModuleAnchor names the file holding this code: a shared library when linked into
  // one, else the executable. Any failure falls back to the executable's name.
  if (dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0') {
    return exe;
  }
  char resolved[PATH_MAX + 1];
  if (realpath(info.dli_fname, resolved) == nullptr) return exe;
  const std::string module = resolved;
  // When the resolved module is the executable itself, the name from /proc/self/exe is returned,
  // so both methods give the same text.
  return SameFile(module, exe) ? exe : module;
}

VersionNumbers PosixEnv::GetFileVersion(const std::string& path) {
  return ReadElfVersionRecord(path);
}

Status PosixEnv::LoadLibrary(const std::string& path, std::unique_ptr<SharedLibrary>* out) {
  // RTLD_NOW resolves every symbol at load time, so unresolved ones fail here rather than at first
  // call. RTLD_LOCAL keeps the library's symbols from binding libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Fail(kErrorModNotFound, path);
  *out = std::make_unique<PosixLibrary>(handle);
  return Status::Ok();
}

}  // namespace inxbld::platform
