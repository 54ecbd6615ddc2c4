/*
 * Works out the installation's folders from the executable's path, the module's path and the
 * settings file, and keeps them in one InstallationFolders object per Env. The constructor runs
 * LoadInstallationFolders once. The DBSys and Server folders are derived from the database folder
 * on each request, while the Logs folder and the server answer are cached after their first use.
 * The process-wide instance sits behind ProcessInstance: StartInstallation replaces it and
 * StopInstallation clears it. The free functions at the end forward to it through Installation,
 * which throws until StartInstallation has run.
 */
#include "install/installation_folders.h"

#include <stdexcept>

#include "install/file_helpers.h"
#include "install/path_text.h"
#include "install/settings_file.h"
#include "util/text.h"

namespace inxbld::install {
namespace {

// Turns each backslash into sep, so the Windows-style built-in defaults become, for example,
// "/PROGRAM FILES/VELORA/" when sep is "/".
std::string WithSeparator(std::string_view windows_path, char sep) {
  std::string out(windows_path);
  for (char& c : out) {
    if (c == '\\') c = sep;
  }
  return out;
}

// The well-known files this tool asks for, and the folder each lives in.
enum class KnownFolder { kDBSys };
struct KnownFile {
  std::string_view log_name;  // the file is MakeUserLogFileName(log_name)
  KnownFolder folder;
};
// The lookup table for GetWellKnownFilePath; each entry stands for the file MakeUserLogFileName
// builds from it, such as "UserLog_VeloraSystem2.TXT".
constexpr KnownFile kKnownFiles[] = {
    {"VeloraSystem2", KnownFolder::kDBSys},
    {"VeloraSystem3", KnownFolder::kDBSys},
};

// The holder is allocated on the first call and never deleted, so no static destructor runs for it
// at exit. The instance itself is destroyed only by StopInstallation or when StartInstallation
// replaces it.
std::unique_ptr<InstallationFolders>& ProcessInstance() {
  static auto* instance = new std::unique_ptr<InstallationFolders>();
  return *instance;
}

}  // namespace

FullDefaultsRecType BuiltInDefaults(char sep) {
  FullDefaultsRecType d;
  d.general.program_folder = WithSeparator("\\PROGRAM FILES\\VELORA\\", sep);
  d.general.log_folder = WithSeparator("\\PROGRAM FILES\\VELORA\\LOG\\", sep);
  d.general.log_file_name = "VELORA.LOG";
  d.general.flag = false;
  d.database.database_folder = WithSeparator("\\PROGRAM FILES\\VELORA\\DB\\", sep);
  d.database.network_folder = WithSeparator("\\PROGRAM FILES\\VELORA\\NETDIR\\", sep);
  return d;
}

std::string MakeUserLogFileName(std::string_view name) {
  return "UserLog_" + std::string(name) + ".TXT";
}

InstallationFolders::InstallationFolders(platform::Env& env)
    : env_(env), sep_(env.PathSeparator()), module_(env) {
  LoadInstallationFolders();
}

void InstallationFolders::LoadInstallationFolders() {
  // 1. Built-in defaults.
  defaults_ = BuiltInDefaults(sep_);
  // 2. Program and log folders from the executable's own path.
  defaults_.general.program_folder =
      AddTrailingBackslash(ExtractFilePath(env_.ExecutableFileName(), sep_), sep_);
  // Must follow the program-folder assignment above; for example, "C:\Tools\" gives the log folder
  // "C:\Tools\LOG\".
  defaults_.general.log_folder = defaults_.general.program_folder + "LOG" + sep_;
  // 3. The settings file beside the program, whatever the letter case of its name.
  const std::string settings =
      env_.FindCaseInsensitive(defaults_.general.program_folder + std::string(kSettingsFileName));
  // 4. Default database folder: "DB" beside the module's folder. A module in the root folder
  //    keeps the root ("C:\DB", "/DB") instead of turning into a relative "DB".
  const std::string module_folder = GetModuleFolder();
  // For example, module folder "C:\Velora\Bin\" gives parent "C:\Velora" and default
  // "C:\Velora\DB". Module folder "/" gives an empty parent, so the root case yields "/DB". Module
  // folder "C:\" gives parent "C:" and so "C:\DB".
  std::string parent = GetParentFolder(module_folder);
  std::string default_db = parent.empty() && !module_folder.empty() && module_folder[0] == sep_
                               ? std::string(1, sep_) + "DB"
                               : AddTrailingBackslash(parent, sep_) + "DB";
  // 5. The database folder from the settings file. An empty value counts as missing: an empty
  //    database folder would put DBSys, Server and Logs at the file system's root.
  std::string db = ReadSettingsString(env_, settings, kSettingsSection, kSettingsPathKey,
                                      default_db);
  if (util::Trim(db).empty()) db = default_db;
  defaults_.database.database_folder = db;
}

// Not const because ModuleInfo fetches the module path lazily on its first use.
std::string InstallationFolders::GetModuleFolder() {
  return AddTrailingBackslash(ExtractFilePath(module_.GetModuleFilePath(), sep_), sep_);
}

std::string InstallationFolders::GetParentFolder(std::string_view folder) const {
  return install::GetParentFolder(folder, sep_);
}

std::string InstallationFolders::SiblingOfDB(std::string_view name) const {
  // Works whether or not the database folder ends with sep: "C:\Velora\DB" and "C:\Velora\DB\"
  // both have parent "C:\Velora", giving "C:\Velora\DBSys\".
  return GetParentFolder(GetDBFolder()) + sep_ + std::string(name) + sep_;
}

std::string InstallationFolders::GetDBSysFolder() const { return SiblingOfDB("DBSys"); }

std::string InstallationFolders::GetServerFolder() const { return SiblingOfDB("Server"); }

std::string InstallationFolders::GetLogsFolder() {
  // The cache is keyed on emptiness, so EnsureFolder runs only on the first call, and a later
  // change of the database folder does not move the Logs folder. For example, "C:\Velora\DB" gives
  // "C:\Velora\Logs\".
  if (logs_folder_.empty()) {
    logs_folder_ = GetParentFolder(GetDBFolder()) + sep_ + AddTrailingBackslash("Logs", sep_);
    EnsureFolder(env_, logs_folder_);
  }
  return logs_folder_;
}

bool InstallationFolders::IsServerInstallation() {
  if (!server_decided_) {
    const std::string marker =
        env_.FindCaseInsensitive(GetDBSysFolder() + std::string(kServerMarkerFileName));
    // A folder carrying the marker's name does not count. The answer is then fixed, even if the
    // marker file appears or disappears later.
    server_ = env_.FileExists(marker) && !env_.FolderExists(marker);
    server_decided_ = true;
  }
  return server_;
}

std::string InstallationFolders::GetWellKnownFilePath(std::string_view file_name) const {
  for (const KnownFile& known : kKnownFiles) {
    // The returned path carries file_name as the caller spelt it, not the spelling built from the
    // table.
    if (!util::SameTextAscii(file_name, MakeUserLogFileName(known.log_name))) continue;
    switch (known.folder) {
      case KnownFolder::kDBSys:
        return GetDBSysFolder() + std::string(file_name);
    }
  }
  // Names that match no table entry give "" rather than a guessed folder.
  return std::string();
}

void StartInstallation(platform::Env& env) {
  // Assigning destroys any earlier instance, so references obtained earlier through Installation()
  // must not be used afterwards.
  ProcessInstance() = std::make_unique<InstallationFolders>(env);
}

void StopInstallation() { ProcessInstance().reset(); }

bool InstallationStarted() { return ProcessInstance() != nullptr; }

InstallationFolders& Installation() {
  // The free accessors below all pass through here, so each of them throws std::logic_error before
  // StartInstallation or after StopInstallation.
  if (!ProcessInstance()) {
    throw std::logic_error("installation folders used before StartInstallation");
  }
  return *ProcessInstance();
}

std::string GetProgramFolder() { return Installation().GetProgramFolder(); }
std::string GetModuleFolder() { return Installation().GetModuleFolder(); }
std::string GetDBFolder() { return Installation().GetDBFolder(); }
std::string GetDBSysFolder() { return Installation().GetDBSysFolder(); }
std::string GetServerFolder() { return Installation().GetServerFolder(); }
std::string GetLogsFolder() { return Installation().GetLogsFolder(); }
bool IsServerInstallation() { return Installation().IsServerInstallation(); }
std::string GetWellKnownFilePath(std::string_view file_name) {
  return Installation().GetWellKnownFilePath(file_name);
}
std::string GetModuleFilePath() { return Installation().Module().GetModuleFilePath(); }
bool IsModuleDLL() { return Installation().Module().IsModuleDLL(); }
std::string MakeModuleLogName(std::string_view prefix, std::string_view suffix) {
  return Installation().Module().MakeModuleLogName(prefix, suffix);
}

}  // namespace inxbld::install
