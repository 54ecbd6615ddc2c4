// The one entry point of the local engine module (libadsloc32.so): a table of functions with
// exactly the signatures of engine_api.h, which the client library forwards its calls to.
//
// The module exports `extern "C" const IxEngineModule* IxLocalEngineModule(void)`; the table
// it returns lives as long as the module stays loaded. abi_version changes whenever the list
// changes, so that a client never calls through a table of another shape.
#pragma once

#include <cstdint>

#include "dbengine/client/engine_api.h"

inline constexpr uint32_t kIxEngineModuleAbi = 3;
inline constexpr const char* kIxEngineModuleSymbol = "IxLocalEngineModule";

struct IxEngineModule {
  uint32_t abi_version;
#define IX_API_FUNCTION(name, params, args) IxResult(*name) params;
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  // The calling thread's last error inside the module (as AdsGetLastError).
  IxResult (*last_error)(uint32_t* code, char* text, uint16_t* length);
};

using IxEngineModuleEntry = const IxEngineModule* (*)();
