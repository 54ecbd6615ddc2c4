// The one entry point of each engine module: a table of functions with exactly the signatures
// of engine_api.h, which the client library forwards its calls to. Two modules exist: the
// local engine (libadsloc32.so, exporting IxLocalEngineModule) and the communication module
// (libaxcws32.so, exporting IxRemoteEngineModule), which forwards every call to a database
// server.
//
// Each module exports `extern "C" const IxEngineModule* <symbol>(void)`; the table it returns
// lives as long as the module stays loaded. Handles of the communication module always carry
// kIxRemoteHandleBit and local handles never do, so the client library routes every call on a
// handle to the module that made it. abi_version changes whenever the list
// changes, so that a client never calls through a table of another shape.
#pragma once

#include <cstdint>

#include "dbengine/client/engine_api.h"

inline constexpr uint32_t kIxEngineModuleAbi = 3;
inline constexpr const char* kIxEngineModuleSymbol = "IxLocalEngineModule";
inline constexpr const char* kIxRemoteEngineModuleSymbol = "IxRemoteEngineModule";
inline constexpr uint32_t kIxRemoteHandleBit = 0x80000000u;

struct IxEngineModule {
  uint32_t abi_version;
#define IX_API_FUNCTION(name, params, args) IxResult(*name) params;
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
  // The calling thread's last error inside the module (as AdsGetLastError).
  IxResult (*last_error)(uint32_t* code, char* text, uint16_t* length);
};

using IxEngineModuleEntry = const IxEngineModule* (*)();
