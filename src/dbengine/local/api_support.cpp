/*
 * Keeps each thread's last error code and text, which Finish records on every call, and serves
 * them back through LastError.
 */
#include "dbengine/local/api_support.h"

namespace inxbld::dbengine::api {
namespace {

thread_local uint32_t t_code = 0;
thread_local std::string t_text;

}  // namespace

IxResult Finish(const EngineStatus& s) {
  t_code = s.code();
  t_text = s.text();
  return s.code();
}

IxResult LastError(uint32_t* code, char* text, uint16_t* length) {
  if (code == nullptr) return code::kInvalidArgument;
  *code = t_code;
  // When text and length are both NULL, only the code is returned, with result 0.
  if (text == nullptr && length == nullptr) return 0;
  return PutText(t_text, text, length).code();
}

EngineStatus NullArgument(const char* name) {
  return EngineStatus::Error(code::kInvalidArgument,
                             std::string("The argument ") + name + " must not be NULL.");
}

}  // namespace inxbld::dbengine::api
