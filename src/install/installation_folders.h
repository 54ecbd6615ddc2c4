// Where the installation's folders are: the tool's own folder, the database folder named in
// VeloraCRM.ini, and the DBSys, Server and Logs folders beside the database folder; and in
// which folder each well-known file lives.
//
// An InstallationFolders object is built once at process start (LoadInstallationFolders runs in
// its constructor) from the Env it is given; tests build their own over a temporary tree. The
// product keeps one process-wide instance, made by StartInstallation and read through the free
// accessor functions below, which keep the names every other subsystem uses.
//
// Folders end with the platform separator unless stated otherwise. The database folder is kept
// exactly as found (trailing separator or not). The Logs folder is worked out, created and
// cached on first use; the server-installation answer is decided on first use and then fixed.
//
// Thread safety: none; the caches are plain values used on the main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "install/module_info.h"
#include "platform/env.h"

namespace inxbld::install {

inline constexpr std::string_view kSettingsFileName = "VeloraCRM.ini";
inline constexpr std::string_view kSettingsSection = "DATABASE";
inline constexpr std::string_view kSettingsPathKey = "Path";
inline constexpr std::string_view kServerMarkerFileName = "VeloraServer.sr1";

struct GeneralDefaultsRecType {
  std::string program_folder;
  std::string log_folder;
  std::string log_file_name;
  bool flag = false;
};
struct DatabaseDefaultsRecType {
  std::string database_folder;
  std::string network_folder;
  std::string third;
};
// One of the three parts shared with the product's other tools; not read by this tool.
struct SharedDefaultsRecType {
  std::string first;
  std::string second;
};
struct FullDefaultsRecType {
  GeneralDefaultsRecType general;
  DatabaseDefaultsRecType database;
  SharedDefaultsRecType shared1, shared2, shared3;
};

// The built-in defaults ("\PROGRAM FILES\VELORA\" and so on), written with separator sep.
FullDefaultsRecType BuiltInDefaults(char sep);

// "UserLog_" + name + ".TXT".
std::string MakeUserLogFileName(std::string_view name);

class InstallationFolders {
 public:
  // Runs LoadInstallationFolders. env must outlive the object.
  explicit InstallationFolders(platform::Env& env);

  // Fills the record: built-in defaults, program folder from the executable's path, database
  // folder from VeloraCRM.ini [DATABASE] Path (file name matched without regard to letter
  // case), else the parent of the module folder + "DB" (a tool in the root folder gives the
  // root + "DB"). An empty or blank Path counts as missing. Never fails.
  void LoadInstallationFolders();

  platform::Env& env() const { return env_; }
  char Sep() const { return sep_; }
  const FullDefaultsRecType& Defaults() const { return defaults_; }
  ModuleInfo& Module() { return module_; }

  std::string GetProgramFolder() const { return defaults_.general.program_folder; }
  std::string GetModuleFolder();
  std::string GetDBFolder() const { return defaults_.database.database_folder; }
  std::string GetDBSysFolder() const;
  std::string GetServerFolder() const;
  // Created with all missing parents on the first call (failure not reported), then cached.
  std::string GetLogsFolder();
  // Whether DBSys holds VeloraServer.sr1, decided on the first call.
  bool IsServerInstallation();
  // The folder of a well-known file + file_name as given, or "" for an unknown name.
  std::string GetWellKnownFilePath(std::string_view file_name) const;
  std::string GetParentFolder(std::string_view folder) const;

 private:
  std::string SiblingOfDB(std::string_view name) const;

  platform::Env& env_;
  char sep_;
  ModuleInfo module_;
  FullDefaultsRecType defaults_;
  std::string logs_folder_;
  bool server_decided_ = false;
  bool server_ = false;
};

// --- the process-wide instance --------------------------------------------------------------

// Builds the process's instance over env (replacing an earlier one). env must live until the
// process ends or StopInstallation is called.
void StartInstallation(platform::Env& env);
void StopInstallation();
bool InstallationStarted();
// The process's instance. Throws std::logic_error before StartInstallation.
InstallationFolders& Installation();

std::string GetProgramFolder();
std::string GetModuleFolder();
std::string GetDBFolder();
std::string GetDBSysFolder();
std::string GetServerFolder();
std::string GetLogsFolder();
bool IsServerInstallation();
std::string GetWellKnownFilePath(std::string_view file_name);
std::string GetModuleFilePath();
bool IsModuleDLL();
std::string MakeModuleLogName(std::string_view prefix, std::string_view suffix);

}  // namespace inxbld::install
