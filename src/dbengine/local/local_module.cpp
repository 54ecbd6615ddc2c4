// The module's one export: the function table the client library forwards to.
#include "dbengine/client/module_table.h"
#include "dbengine/local/api_impl.h"
#include "dbengine/local/api_support.h"

namespace {

const IxEngineModule kModule = {
    kIxEngineModuleAbi,
#define IX_API_FUNCTION(name, params, args) &inxbld::dbengine::api::Impl_##name,
#include "dbengine/client/engine_api_list.h"
#undef IX_API_FUNCTION
    &inxbld::dbengine::api::LastError,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const IxEngineModule* IxLocalEngineModule() {
  return &kModule;
}
