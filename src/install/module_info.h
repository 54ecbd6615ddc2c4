// The identity of the running module: its full file path, whether it is a shared library (the
// product's "DLL" case) and the log names derived from it.
//
// The path is fetched from the Env on first use and kept; so is the shared-library answer.
// Whether a path names a shared library is decided in one place, IsSharedLibraryPath: its
// extension, ASCII upper-cased, is ".DLL", ".SO" or ".DYLIB", or its file name carries a
// versioned ".so." suffix ("libx.so.1").
//
// Thread safety: none for the cache; create and first use on the main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace inxbld::install {

bool IsSharedLibraryPath(std::string_view path, char sep);

class ModuleInfo {
 public:
  // env must outlive the object.
  explicit ModuleInfo(platform::Env& env) : env_(env) {}

  // Full path of the running module (the shared library when the code runs in one).
  const std::string& GetModuleFilePath();
  bool IsModuleDLL();
  // prefix + (module base name + "_" when the module is a shared library) + the executable's
  // base name + suffix. Base names are file names without folder and extension.
  std::string MakeModuleLogName(std::string_view prefix, std::string_view suffix);

 private:
  void Load();
  platform::Env& env_;
  std::string path_;
  std::optional<bool> is_dll_;
};

}  // namespace inxbld::install
