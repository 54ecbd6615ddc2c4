// The engine's settings, read from adslocal.cfg in the engine's folder by the local engine
// (sort budget, test connect error) and by the client library (test version).
//
// adslocal.cfg is an INI file:
//   [SETTINGS]
//   SORT_BUFFER_KB=16384      memory for sorting index keys, in KiB (64..1048576); above it
//                             index builds merge sorted runs from temporary files
//   [TEST]                    test-only; never set in an installation
//   CONNECT_ERROR=0           non-zero: every connect fails with this engine error number
//   VERSION=11.10             the version AdsGetVersion reports (MAJOR.MINOR)
//   STOP_AT_WRITE=0           non-zero N: the process ends at the engine's Nth file write
//                             (read once, when the local engine starts)
// A missing file or key means the default. The settings are read again at every connect, so a
// test may change them between connects.
//
// Thread safety: pure functions over the Env.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dbengine/common/engine_status.h"
#include "platform/env.h"

namespace inxbld::dbengine {

struct EngineSettings {
  size_t sort_budget = size_t(16) << 20;
  uint32_t test_connect_error = 0;
  uint32_t test_stop_at_write = 0;
  uint32_t version_major = 11;
  uint32_t version_minor = 10;
};

// The folder part of a file path, with its trailing separator ("" when there is none).
std::string FolderOf(const std::string& path);

// A settings value that is a whole decimal number within [lo, hi] (digits only, no sign or
// blanks); false otherwise.
bool ReadSettingNumber(const std::string& text, uint64_t lo, uint64_t hi, uint64_t* out);

// Reads folder + "adslocal.cfg"; a missing file gives the defaults. An unreadable file or a
// value out of range is engine error 5045/5059 naming the file and the key.
EngineStatus LoadEngineSettings(platform::Env* env, const std::string& folder,
                                EngineSettings* out);


}  // namespace inxbld::dbengine
