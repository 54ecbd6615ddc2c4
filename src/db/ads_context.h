// What every database access object needs from outside: the platform seam and the functions of
// the loaded engine client library (dbengine/loader/engine_library.h).
//
// Both must outlive every access object made with the context. Immutable; may be copied.
#pragma once

#include "dbengine/loader/engine_library.h"
#include "platform/env.h"

namespace inxbld::db {

struct AdsContext {
  platform::Env& env;
  const dbengine::EngineApi& api;
};

}  // namespace inxbld::db
