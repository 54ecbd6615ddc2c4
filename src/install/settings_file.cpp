/*
 * Reads one settings value through ProfileFile and falls back to the caller's default when the
 * file cannot be loaded.
 */
#include "install/settings_file.h"

#include "platform/profile_file.h"

namespace inxbld::install {

std::string ReadSettingsString(platform::Env& env, const std::string& path,
                               std::string_view section, std::string_view key,
                               const std::string& default_value) {
  platform::ProfileFile profile;
  // Any load status that is not ok returns the default without trying any lookup.
  if (!platform::ProfileFile::Load(env, path, &profile).ok()) return default_value;
  return profile.ReadString(section, key, default_value);
}

}  // namespace inxbld::install
