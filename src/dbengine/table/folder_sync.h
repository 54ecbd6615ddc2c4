// The folder sync that makes a file's name durable. File::Sync keeps a file's bytes through a
// power loss, not its entry in the folder: a file just created (the journal, a new index file,
// a new table) may be gone after the loss unless its folder is synced as well.
#pragma once

#include <string>

#include "platform/env.h"

namespace inxbld::dbengine {

// The folder that holds file_path: "." for a bare name, the root itself for a file in it.
inline std::string FolderOfFile(const std::string& file_path) {
  const size_t slash = file_path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || file_path[slash - 1] == ':') return file_path.substr(0, slash + 1);
  return file_path.substr(0, slash);
}

// Syncs the folder holding file_path through env; the Status of the folder's sync.
inline platform::Status SyncFolderOf(platform::Env* env, const std::string& file_path) {
  return env->SyncFolder(FolderOfFile(file_path));
}

}  // namespace inxbld::dbengine
