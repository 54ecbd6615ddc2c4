/*
 * Loads adslocal.cfg from a folder into EngineSettings, starting from the defaults and replacing
 * each key that is present. Each value goes through ReadSettingNumber, so digits only and
 * range-checked. The first bad value ends the load with an error naming the key, and *out is
 * written only after every key has passed.
 */
#include "dbengine/common/engine_settings.h"

#include <cstdlib>

#include "dbengine/client_file_names.h"
#include "dbengine/common/error_codes.h"
#include "platform/profile_file.h"

namespace inxbld::dbengine {

bool ReadSettingNumber(const std::string& text, uint64_t lo, uint64_t hi, uint64_t* out) {
  // At most 12 digits keeps v below 10^12, so the multiply below cannot overflow 64 bits; leading
  // zeros are accepted ("007" is 7).
  if (text.empty() || text.size() > 12) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  // "a/b/c.cfg" gives "a/b/"; the separator is kept so that a file name can be appended directly.
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

EngineStatus LoadEngineSettings(platform::Env* env, const std::string& folder,
                                EngineSettings* out) {
  const std::string path = folder + std::string(ClientFileName(ClientFile::settings));
  platform::ProfileFile profile;
  platform::Status s = platform::ProfileFile::Load(*env, path, &profile);
  if (!s.ok())
    return EngineStatus::Error(code::kIoError, "Reading engine settings " + path + ": " + s.ToString());
  // Filled locally and copied out only at the end, so on any error *out keeps its previous
  // contents.
  EngineSettings settings;
  auto bad = [&](const std::string& key, const std::string& value) {
    return EngineStatus::Error(code::kInvalidArgument, "Engine settings " + path + ": " + key +
                                                           "=" + value + " is not valid.");
  };
  uint64_t n = 0;
  if (auto v = profile.ReadString("SETTINGS", "SORT_BUFFER_KB")) {
    if (!ReadSettingNumber(*v, 64, 1u << 20, &n)) return bad("SORT_BUFFER_KB", *v);
    // KiB to bytes: 16384 gives 16 MiB, the default; the largest, 1048576, gives 1 GiB.
    settings.sort_budget = size_t(n) << 10;
  }
  if (auto v = profile.ReadString("TEST", "CONNECT_ERROR")) {
    if (!ReadSettingNumber(*v, 0, 0xffffffffu, &n)) return bad("CONNECT_ERROR", *v);
    settings.test_connect_error = uint32_t(n);
  }
  if (auto v = profile.ReadString("TEST", "STOP_AT_WRITE")) {
    if (!ReadSettingNumber(*v, 0, 0x7fffffffu, &n)) return bad("STOP_AT_WRITE", *v);
    settings.test_stop_at_write = uint32_t(n);
  }
  if (auto v = profile.ReadString("TEST", "VERSION")) {
    const size_t dot = v->find('.');
    uint64_t major = 0, minor = 0;
    // Split at the first dot: "11.10" gives 11 and 10, while "11.", ".10" and "11.10.2" fail
    // because one side is empty or contains a dot.
    if (dot == std::string::npos || !ReadSettingNumber(v->substr(0, dot), 0, 65535, &major) ||
        !ReadSettingNumber(v->substr(dot + 1), 0, 65535, &minor))
      return bad("VERSION", *v);
    settings.version_major = uint32_t(major);
    settings.version_minor = uint32_t(minor);
  }
  *out = settings;
  return EngineStatus::Ok();
}

}  // namespace inxbld::dbengine
