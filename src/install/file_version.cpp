/*
 * Builds file version records from four numbers, either given directly or read through the Env
 * from a file's version resource. A version that cannot be read, or that reads as empty, becomes
 * the default-constructed record.
 */
#include "install/file_version.h"

#include "util/text.h"

namespace inxbld::install {

TFileVerInfo MakeFileVerInfo(uint32_t major, uint32_t minor, uint32_t release, uint32_t build) {
  TFileVerInfo info;
  info.major = major;
  info.minor = minor;
  info.release = release;
  info.build = build;
  std::string joined = std::to_string(info.major) + "*" + std::to_string(info.minor) + "*" +
                       std::to_string(info.release) + "*" + std::to_string(info.build);
  for (int piece = 0; piece < 4; ++piece) {
    if (piece > 0) info.text += ".";
    info.text += util::CutToken(&joined, "*");
  }
  return info;
}

TFileVerInfo GetFileVersion(platform::Env& env, const std::string& path) {
  try {
    const platform::VersionNumbers v = env.GetFileVersion(path);
    if (v.IsEmpty()) return TFileVerInfo{};
    return MakeFileVerInfo(v.major, v.minor, v.release, v.build);
  } catch (...) {
    return TFileVerInfo{};
  }
}

bool IsEmptyVersion(const TFileVerInfo& info) {
  return info.major == 0 && info.minor == 0 && info.release == 0 && info.build == 0;
}

}  // namespace inxbld::install
