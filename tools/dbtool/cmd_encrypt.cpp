// dbtool encrypt TABLE / decrypt TABLE: converts the table and its index file in place, with
// the password read from standard input. The files are converted directly (no table handle),
// so nobody may have the table open meanwhile.
//
// The cost of the key derivation of a newly encrypted table comes from the engine settings
// beside the tool (adslocal.cfg):
//   [ENCRYPTION]
//   KDF_COST=15      log2 of the scrypt cost N, 10..22 (default 15: N = 32768, r 8, p 1)
// Lower values are for tests only; a table keeps the cost it was encrypted with.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "dbengine/client_file_names.h"
#include "dbengine/table/table_conversion.h"
#include "dbengine/common/engine_settings.h"
#include "platform/profile_file.h"
#include "session.h"

namespace inxbld::tools {
namespace {

dbengine::crypto::KdfParams CreationCost(platform::Env& env) {
  dbengine::crypto::KdfParams kdf;
  const std::string path = dbengine::FolderOf(env.ExecutableFileName()) +
                           std::string(dbengine::ClientFileName(dbengine::ClientFile::settings));
  platform::ProfileFile profile;
  if (!platform::ProfileFile::Load(env, path, &profile).ok()) return kdf;
  if (auto v = profile.ReadString("ENCRYPTION", "KDF_COST")) {
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    if (v->empty() || *end != '\0' || n < dbengine::crypto::kMinLog2N ||
        n > dbengine::crypto::kMaxLog2N)
      throw ToolError(0, path + ": KDF_COST=" + *v + " is not valid (10..22).");
    kdf.log2_n = uint8_t(n);
  }
  return kdf;
}

}  // namespace

int ConvertCommand(platform::Env& env, const std::string& table, bool to_encrypted,
                   const std::string& password) {
  std::string secret = password;
  std::string path = table;
  const size_t slash = path.find_last_of("/\\"), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".ADT";
  path = env.FindCaseInsensitive(path);
  dbengine::EngineStatus s;
  if (to_encrypted) {
    if (secret.empty()) throw ToolError(0, "an encrypted table needs a non-empty password");
    s = dbengine::EncryptTable(&env, path, secret, CreationCost(env));
  } else {
    s = dbengine::DecryptTable(&env, path, secret);
  }
  dbengine::crypto::Wipe(&secret);
  if (!s.ok()) throw ToolError(s.code(), s.text());
  std::printf("%s %s\n", to_encrypted ? "encrypted" : "decrypted", path.c_str());
  return 0;
}

}  // namespace inxbld::tools
