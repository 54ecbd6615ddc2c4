/*
 * Keeps client paths inside one root folder. Normalize collapses separators, "." and "..".
 * ResolveFolder and CheckTableName build a full path from the root or from a connection's folder,
 * and Inside accepts only the root itself or a path below it. Both checks look up the on-disk
 * letter case through the Env before the final test.
 */
#include "dbengine/server/served_folder.h"

#include <algorithm>
#include <vector>

#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine::server {

ServedFolder::ServedFolder(platform::Env* env, const std::string& root) : env_(env) {
  root_ = Normalize(root, env->PathSeparator());
  // A root that is a bare separator keeps its single character, so "/" stays "/".
  if (root_.size() > 1 && root_.back() == env->PathSeparator()) root_.pop_back();
}

std::string ServedFolder::Normalize(const std::string& path, char separator) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', separator);
  std::replace(p.begin(), p.end(), '/', separator);
  const bool absolute = !p.empty() && p[0] == separator;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= p.size()) {
    size_t next = p.find(separator, at);
    if (next == std::string::npos) next = p.size();
    const std::string part = p.substr(at, next - at);
    at = next + 1;
    if (part.empty() || part == ".") continue;
    // A ".." removes the last part. An absolute path ignores ".." at its top, while a relative
    // path keeps it: "/../x" gives "/x", "../x" stays "../x", and "a/./b/../c" gives "a/c".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? std::string(1, separator) : std::string();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  // An empty result, as from "" or "a/..", becomes ".".
  return out.empty() ? "." : out;
}

bool ServedFolder::Inside(const std::string& path) const {
  const char sep = env_->PathSeparator();
  if (path == root_) return true;
  // The separator added to the prefix keeps a root of "/data" from accepting "/database".
  const std::string prefix = root_.back() == sep ? root_ : root_ + sep;
  return path.compare(0, prefix.size(), prefix) == 0;
}

EngineStatus ServedFolder::Outside(const std::string& what) const {
  return EngineStatus::Error(code::kOutsideServedFolder,
                             "\"" + what + "\" is outside the folder " + root_ +
                                 " that this database server serves.");
}

EngineStatus ServedFolder::ResolveFolder(const std::string& path, std::string* resolved) const {
  const char sep = env_->PathSeparator();
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', sep);
  const bool absolute = !p.empty() && p[0] == sep;
  const std::string normal = Normalize(absolute ? p : root_ + sep + p, sep);
  const std::string on_disk = env_->FindCaseInsensitive(normal);
  if (!Inside(on_disk)) return Outside(path);
  *resolved = on_disk;
  return EngineStatus::Ok();
}

EngineStatus ServedFolder::CheckTableName(const std::string& folder,
                                          const std::string& name) const {
  const char sep = env_->PathSeparator();
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', sep);
  // A colon as the second character also counts as absolute, so a drive-letter name is not joined
  // to the folder.
  const bool absolute = !n.empty() && (n[0] == sep || (n.size() > 1 && n[1] == ':'));
  const std::string normal = Normalize(absolute ? n : folder + sep + n, sep);
  // The root itself is refused as a table name, and the test is repeated below on the on-disk
  // spelling.
  if (!Inside(normal) || normal == root_) return Outside(name);
  if (!Inside(env_->FindCaseInsensitive(normal))) return Outside(name);
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine::server
