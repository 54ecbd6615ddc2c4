// TempDir: a fresh, uniquely named folder under the system's temporary folder for one test,
// removed with everything in it (read-only files included) when the object goes away.
// Small file helpers read and write whole files there. Test-only; not thread-safe.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace inxbld::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      std::ostringstream name;
      name << "inxbld-" << ::getpid() << '-' << std::hex << rd() << rd();
      path_ = (base / name.str()).string();
      std::error_code ec;
      if (std::filesystem::create_directory(path_, ec)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The full path of name inside the folder ("a/b" for nested names). On Windows with
  // backslashes throughout, as the system itself spells paths there.
  std::string Path(const std::string& name) const {
#ifdef _WIN32
    std::string full = path_ + "\\" + name;
    std::replace(full.begin(), full.end(), '/', '\\');
    return full;
#else
    return path_ + "/" + name;
#endif
  }

  // Writes content to name (created or replaced); returns its full path.
  std::string WriteFile(const std::string& name, const std::string& content) const {
    const std::string full = Path(name);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << content;
    return full;
  }

 private:
  std::string path_;
};

// The whole content of a file, "" when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace inxbld::testing
