#include "install/settings_file.h"

#include "install/file_helpers.h"
#include "util/name_value_list.h"
#include "util/text.h"

namespace inxbld::install {

std::string ReadSettingsString(platform::Env& env, const std::string& path,
                               std::string_view section, std::string_view key,
                               const std::string& default_value) {
  if (!env.FileExists(path)) return default_value;
  util::NameValueList lines;
  lines.SetText(LoadTextFile(env, path));
  bool in_section = false;
  for (const std::string& raw : lines.Lines()) {
    const std::string line = util::Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      const std::string name = util::Trim(line.substr(1, close == std::string::npos
                                                             ? std::string::npos
                                                             : close - 1));
      if (in_section) break;  // the section ended without the key
      in_section = util::SameTextAscii(name, section);
      continue;
    }
    if (!in_section) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!util::SameTextAscii(util::Trim(line.substr(0, eq)), key)) continue;
    std::string value = util::Trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return default_value;
}

}  // namespace inxbld::install
