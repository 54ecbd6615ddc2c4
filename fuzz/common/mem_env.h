// MemEnv: an Env whose files below the folder "/mem/" live in memory, so that a fuzz target can
// hand its input to the engine as a file without touching the disk. Every other path goes to
// the wrapped Env. Share modes are not enforced for memory files.
//
// Thread safety: none; one fuzz iteration at a time.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/env_wrapper.h"

namespace inxbld::fuzz {

class MemEnv : public platform::EnvWrapper {
 public:
  explicit MemEnv(platform::Env* target = platform::Env::Default()) : EnvWrapper(target) {}

  // Sets the content of memory file path (which must start with "/mem/").
  void Put(const std::string& path, std::string bytes);
  // Drops every memory file.
  void Clear() { files_.clear(); }

  platform::Status OpenFile(const std::string& path, platform::AccessMode access,
                            platform::ShareMode share, platform::Disposition disposition,
                            std::unique_ptr<platform::File>* out) override;
  platform::Status DeleteFile(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  // Memory files have no folder to sync.
  platform::Status SyncFolder(const std::string& path) override {
    return path == "/mem" || IsMem(path) ? platform::Status::Ok() : EnvWrapper::SyncFolder(path);
  }

 private:
  static bool IsMem(const std::string& path) { return path.rfind("/mem/", 0) == 0; }
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

// A file over a shared byte string (also used directly by targets that need a File).
std::unique_ptr<platform::File> NewMemFile(const std::string& path,
                                           std::shared_ptr<std::string> bytes);

}  // namespace inxbld::fuzz
