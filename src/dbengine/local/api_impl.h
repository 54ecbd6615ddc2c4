// Declarations of the module's implementations of the engine functions: Impl_<name> for each
// function of engine_api_list.h, defined in the api_*.cpp files. Internal to the module.
#pragma once

#include "dbengine/client/engine_api.h"

namespace inxbld::dbengine::api {

#define IX_API_FUNCTION(name, params, args) IxResult Impl_##name params;
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION

}  // namespace inxbld::dbengine::api
