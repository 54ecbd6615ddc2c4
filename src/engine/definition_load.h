// The first step of a run: the definition file must exist, be of this version, load as a whole,
// and neither it nor the supplementary file may exceed the profile reader's buffers. Anything
// that reads the definition files as a run does (the run itself, its plan) starts here.
//
// Reads through the Env only; no state. Safe from any thread the Env allows.
#pragma once

#include <string>

#include "platform/env.h"
#include "platform/profile_file.h"

namespace inxbld::engine {

struct DefinitionFileLoad {
  enum class Refusal { kNone, kMissing, kPreviousVersion, kCut };
  Refusal refusal = Refusal::kNone;
  // When refused: the message the run shows and logs under "1.".
  std::string message;
  // When not refused: the whole definition file.
  platform::ProfileFile definitions;
};

// supplementary: the run's reader of VeloraInx2.ini, or nullptr when it has none. Throws
// std::runtime_error naming the file when the definition file exists but cannot be read.
DefinitionFileLoad LoadDefinitionFile(platform::Env& env, const std::string& path,
                                      const platform::ProfileFile* supplementary);

}  // namespace inxbld::engine
