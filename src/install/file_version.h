// The version record of a file, read from its version resource through the Env.
//
// A cleared record has all four numbers 0 and an empty text. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/env.h"

namespace inxbld::install {

struct TFileVerInfo {
  uint32_t major = 0, minor = 0, release = 0, build = 0;
  std::string text;  // "major.minor.release.build", empty when cleared
  bool operator==(const TFileVerInfo&) const = default;
};

// Builds the record from four numbers; the text is made by joining the numbers with "*" and cutting them apart again
// with CutToken, then joining the pieces with ".".
TFileVerInfo MakeFileVerInfo(uint32_t major, uint32_t minor, uint32_t release, uint32_t build);
// The file's version; a cleared record when it has none or cannot be read.
TFileVerInfo GetFileVersion(platform::Env& env, const std::string& path);
// True when all four numbers are 0.
bool IsEmptyVersion(const TFileVerInfo& info);

}  // namespace inxbld::install
