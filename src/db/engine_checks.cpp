/*
 * Checks, before the database is used, that the engine's client files sit beside the executable
 * and that the loaded engine has the required version, and keeps the system lock table.
 * CheckEngineEnvironment checks the files first, then loads the engine, then compares versions,
 * and fills message with either the version or a formatted user text. OpenSystemLock first makes
 * sure the connection module exists, then opens a shared lock table on the main connection and
 * keeps it in a process-wide slot. ReleaseSystemLock closes and frees that table.
 */
#include "db/engine_checks.h"

#include <memory>

#include "db/ads_errors.h"
#include "db/ads_table.h"
#include "db/connection_module.h"
#include "db/db_texts.h"
#include "dbengine/client_file_names.h"
#include "install/path_text.h"
#include "uiport/text_resources.h"
#include "util/text.h"

namespace inxbld::db {
namespace {

// Replaces each "%S" of pattern, in turn, with the next of values.
std::string FormatS(const std::string& pattern, std::initializer_list<std::string> values) {
  // Extra placeholders stay literal and extra values are ignored. For example, "a %S b %S" with
  // {"x"} gives "a x b %S".
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'S' &&
        next != values.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The system lock table object of the process (at most one).
std::unique_ptr<TAdsTable>& LockTable() {
  // The slot is allocated once and never deleted, so the lock table outlives static destruction
  // until ReleaseSystemLock frees it.
  static auto* table = new std::unique_ptr<TAdsTable>();
  return *table;
}

}  // namespace

bool CheckEngineFiles(platform::Env& env, const std::string& folder, std::string* missing) {
  using dbengine::ClientFile;
  // Each absent file adds "\n\r" plus its name, so a non-empty list starts with a separator, which
  // is passed through util::Trim when the message is built.
  missing->clear();
  for (ClientFile file : {ClientFile::client, ClientFile::local_engine, ClientFile::communication,
                          ClientFile::settings, ClientFile::collation}) {
    const std::string name(dbengine::ClientFileName(file));
    // folder must already end with a separator, which CheckEngineEnvironment ensures with
    // AddTrailingBackslash.
    if (!env.FileExists(env.FindCaseInsensitive(folder + name))) *missing += "\n\r" + name;
  }
  return missing->empty();
}

std::string EngineVersionText(platform::Env& env, const dbengine::EngineApi& api) {
  uint32_t major = 0, minor = 0;
  char letter = 0;
  uint16_t length = 0;
  CheckEngineResult(AdsContext{env, api}, api.AdsGetVersion(&major, &minor, &letter, nullptr,
                                                            &length));
  // The minor number is padded to two digits. For example, 9 and 1 give "9.01", while 11 and 10
  // give "11.10".
  return std::to_string(major) + (minor >= 10 ? "." : ".0") + std::to_string(minor);
}

bool IsRequiredEngineVersion(platform::Env& env, const dbengine::EngineApi& api,
                             std::string* version) {
  *version = EngineVersionText(env, api);
  // This is an exact string comparison, so a newer engine also counts as a mismatch.
  return *version == kRequiredEngineVersion;
}

bool CheckEngineEnvironment(platform::Env& env, std::string* message) {
  AddDatabaseTexts();
  const char sep = env.PathSeparator();
  const std::string exe = env.ExecutableFileName();
  const std::string folder = install::AddTrailingBackslash(install::ExtractFilePath(exe, sep), sep);
  // The executable's full path is appended to both failure messages after a blank line.
  const std::string suffix = "\r\n\r\n(" + exe + ")";
  std::string missing;
  if (!CheckEngineFiles(env, folder, &missing)) {
    *message = FormatS(uiport::ResourceText(text_id::kEngineFilesMissing),
                       {install::ExtractBaseName(exe, sep), folder, util::Trim(missing)}) +
               suffix;
    return false;
  }
  platform::Status status;
  const dbengine::EngineApi* api = dbengine::ProcessEngine(env, &status);
  // Unlike the other failures, a library that cannot be loaded raises an exception instead of
  // returning false with a message.
  if (!api)
    throw uiport::Exception("The database engine client library could not be loaded: " +
                            status.message());
  std::string version;
  if (IsRequiredEngineVersion(env, *api, &version)) {
    *message = version;
    return true;
  }
  *message = FormatS(uiport::ResourceText(text_id::kEngineVersionMismatch),
                     {kRequiredEngineVersion, version}) +
             suffix;
  return false;
}

bool OpenSystemLock() {
  // If EnsureConnectionModule reports no connection, a connect is tried once more. Without started
  // services no module exists, and this returns false.
  if (!EnsureConnectionModule()) OpenMainConnection();
  TDBConnectionDM* module = ConnectionModule();
  if (!module) return false;
  TAdsConnection& main = module->DBConnection();
  const DbServices& services = module->Services();
  if (!main.IsConnected()) return false;
  // On a server installation no lock table is opened, and the main connection alone is enough.
  if (services.folders.IsServerInstallation()) return true;
  std::unique_ptr<TAdsTable>& table = LockTable();
  // The table object is created once and reused, so later calls only reopen it if it was closed.
  if (!table) {
    auto created = std::make_unique<TAdsTable>(services.ads);
    created->SetTableName(kSystemLockTableName);
    created->SetDatabaseName(main.Name());
    created->SetAdsRightsCheck(false);
    created->SetExclusive(false);
    table = std::move(created);
  }
  // If Open throws, the exception reaches the caller and the table object stays in the slot for a
  // later attempt.
  if (!table->Active()) table->Open();
  return true;
}

void ReleaseSystemLock() {
  std::unique_ptr<TAdsTable>& table = LockTable();
  if (!table) return;
  // The table is closed before its object is freed, and the empty slot then makes SystemLockExists
  // false.
  table->Close();
  table.reset();
}

bool SystemLockExists() { return LockTable() != nullptr; }
bool SystemLockOpen() { return LockTable() && LockTable()->Active(); }

}  // namespace inxbld::db
