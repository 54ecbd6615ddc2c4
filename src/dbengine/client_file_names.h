// The engine client file names of this platform, from the one list in client_files.h.
// ClientFileName(role) is the name the files have in the program folder. Pure; thread-safe.
#pragma once

#include <array>
#include <string_view>

namespace inxbld::dbengine {

enum class ClientFile { client, local_engine, communication, collation, settings, ini };

struct ClientFileEntry {
  ClientFile role;
  std::string_view posix_name;
  std::string_view windows_name;
};

// The six files in the start-up check's order.
inline constexpr std::array<ClientFileEntry, 6> kClientFiles = {{
#define IX_CLIENT_FILE(role, posix_name, windows_name) {ClientFile::role, posix_name, windows_name},
#include "dbengine/client_files.h"
#undef IX_CLIENT_FILE
}};

constexpr std::string_view ClientFileName(ClientFile role) {
  for (const ClientFileEntry& e : kClientFiles)
    if (e.role == role) {
#ifdef _WIN32
      return e.windows_name;
#else
      return e.posix_name;
#endif
    }
  return {};
}

}  // namespace inxbld::dbengine
