// Shared helpers of the module's C functions: the per-thread last error, the wrapper that
// locks the engine and catches every exception at the boundary, and text/array out-parameters
// following the conventions of engine_api.h. Internal to the local engine module.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <string>

#include "dbengine/client/engine_api.h"
#include "dbengine/common/error_codes.h"
#include "dbengine/local/local_engine.h"

namespace inxbld::dbengine::api {

// Records s as the calling thread's last error (cleared on success) and returns its code.
IxResult Finish(const EngineStatus& s);
// The calling thread's last error.
IxResult LastError(uint32_t* code, char* text, uint16_t* length);

EngineStatus NullArgument(const char* name);

// Runs body (returning EngineStatus) with the engine locked; no exception escapes.
template <class Body>
IxResult Call(Body body) {
  try {
    LocalEngine& engine = LocalEngine::Instance();
    std::lock_guard<std::mutex> lock(engine.mu());
    return Finish(body(engine));
  } catch (const std::bad_alloc&) {
    return Finish(EngineStatus::Error(code::kInternal, "Out of memory."));
  } catch (const std::exception& e) {
    return Finish(EngineStatus::Error(code::kInternal, std::string("Internal error: ") + e.what()));
  }
}

template <class Length>
EngineStatus PutText(const std::string& text, char* buffer, Length* length) {
  if (length == nullptr) return NullArgument("length");
  const size_t capacity = *length;
  *length = Length(std::min<size_t>(text.size(), std::numeric_limits<Length>::max()));
  if (buffer != nullptr && capacity > 0) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  if (buffer == nullptr || text.size() + 1 > capacity)
    return EngineStatus::Error(code::kInsufficientBuffer,
                               "The buffer is too small: " + std::to_string(text.size() + 1) +
                                   " bytes are needed.");
  return EngineStatus::Ok();
}

template <class T>
EngineStatus Put(T value, T* out, const char* name) {
  if (out == nullptr) return NullArgument(name);
  *out = value;
  return EngineStatus::Ok();
}

inline std::string Str(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace inxbld::dbengine::api
