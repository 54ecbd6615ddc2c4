/*
 * Locates ads.ini and reads an alias's data path from it. When adsini_path is set, only that
 * location is tried, with no fallback to the search path. Otherwise the executable's folder is
 * tried first, then each PATH folder in order, and the first match wins. AdsIniAliasPath builds on
 * FindAdsIniFile and parses one entry.
 */
#include "db/ads_ini.h"

#include "install/path_text.h"
#include "platform/profile_file.h"
#include "util/text.h"

namespace inxbld::db {
namespace {

constexpr const char* kAdsIniName = "ads.ini";

// Case-insensitive suffix test: "C:\cfg\ADS.INI" counts as the file itself, while "C:\cfg" is a
// folder to be joined with ads.ini.
bool EndsWithIni(const std::string& path) {
  if (path.size() < 4) return false;
  return util::LowerAscii(path.substr(path.size() - 4)) == ".ini";
}

}  // namespace

std::string FindAdsIniFile(platform::Env& env) {
  const char sep = env.PathSeparator();
  const std::string configured = env.EnvironmentVariable("adsini_path");
  if (!configured.empty()) {
    const std::string path = EndsWithIni(configured)
                                 ? configured
                                 : install::JoinPath(configured, kAdsIniName, sep);
    const std::string found = env.FindCaseInsensitive(path);
    // A folder that happens to be named ads.ini is not accepted.
    return env.FileExists(found) && !env.FolderExists(found) ? found : std::string();
  }
  std::vector<std::string> folders = {install::ExtractFilePath(env.ExecutableFileName(), sep)};
  // Entries are split on ';' for backslash paths and on ':' otherwise. Empty entries, as in "a;;b"
  // or after a trailing separator, are skipped, and an empty PATH adds nothing.
  const char list_sep = sep == '\\' ? ';' : ':';
  const std::string search = env.EnvironmentVariable("PATH");
  size_t start = 0;
  while (start <= search.size()) {
    const size_t end = search.find(list_sep, start);
    const std::string folder =
        search.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty()) folders.push_back(folder);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& folder : folders) {
    const std::string found = env.FindCaseInsensitive(install::JoinPath(folder, kAdsIniName, sep));
    if (env.FileExists(found) && !env.FolderExists(found)) return found;
  }
  return {};
}

std::optional<std::string> AdsIniAliasPath(platform::Env& env, const std::string& alias) {
  if (alias.empty()) return std::nullopt;
  const std::string file = FindAdsIniFile(env);
  if (file.empty()) return std::nullopt;
  platform::ProfileFile profile;
  if (!platform::ProfileFile::Load(env, file, &profile).ok()) return std::nullopt;
  std::optional<std::string> value = profile.ReadString("Databases", alias);
  if (!value) return std::nullopt;
  // Example: "C:\data ;note" becomes "C:\data" after the cut at ';' and the trim of trailing
  // spaces. Leading spaces are kept.
  std::string path = value->substr(0, value->find(';'));
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace inxbld::db
