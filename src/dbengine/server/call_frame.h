// The arguments of one decoded request turned into the typed C arguments of the engine
// function, and the out-parameters turned back into response slots. Internal to the server.
//
// Promises:
//  * Every out buffer is allocated here with the size the client asked for, capped at
//    kMaxOutBytes; the size parameter passed to the engine is the allocated size, so the
//    engine never writes past a buffer whatever the request says.
//  * Texts are passed NUL-terminated (the decoder refuses NUL bytes inside them).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dbengine/client/engine_api.h"
#include "dbengine/protocol/request_codec.h"

namespace inxbld::dbengine::server {

// The largest text or byte buffer a call may fill (half a frame: the rest of the response
// always fits beside it).
inline constexpr uint32_t kMaxOutBytes = 8u << 20;

class CallFrame {
 public:
  explicit CallFrame(remote::Request& request);

  // Calls fn with the request's arguments.
  template <class... P>
  IxResult Invoke(IxResult (*fn)(P...)) {
    return InvokeAt(fn, std::index_sequence_for<P...>{});
  }

  // The out-parameters after the call, in response slots (handles as the engine gave them).
  std::vector<remote::Slot> Outs() const;

 private:
  template <class... P, size_t... I>
  IxResult InvokeAt(IxResult (*fn)(P...), std::index_sequence<I...>) {
    return fn(Arg(std::type_identity<P>{}, I)...);
  }

  uint32_t Arg(std::type_identity<uint32_t>, size_t i) { return slots_[i].number; }
  uint16_t Arg(std::type_identity<uint16_t>, size_t i) { return uint16_t(slots_[i].number); }
  int32_t Arg(std::type_identity<int32_t>, size_t i) { return int32_t(slots_[i].number); }
  const char* Arg(std::type_identity<const char*>, size_t i) {
    return slots_[i].present ? slots_[i].bytes.c_str() : nullptr;
  }
  const void* Arg(std::type_identity<const void*>, size_t i) {
    return slots_[i].present ? &slots_[i].number : nullptr;
  }
  uint32_t* Arg(std::type_identity<uint32_t*>, size_t i) {
    if (!slots_[i].present) return nullptr;
    if (sig_.kinds[i] == remote::ParamKind::kHandleArrayOut) return arrays_[i].data();
    return &slots_[i].number;
  }
  uint16_t* Arg(std::type_identity<uint16_t*>, size_t i) {
    return slots_[i].present ? &numbers16_[i] : nullptr;
  }
  char* Arg(std::type_identity<char*>, size_t i) {
    return slots_[i].present ? buffers_[i].data() : nullptr;
  }
  uint8_t* Arg(std::type_identity<uint8_t*>, size_t i) {
    return slots_[i].present ? reinterpret_cast<uint8_t*>(buffers_[i].data()) : nullptr;
  }
  const char* const* Arg(std::type_identity<const char* const*>, size_t i) {
    return slots_[i].present ? text_pointers_[i].data() : nullptr;
  }
  const uint8_t* Arg(std::type_identity<const uint8_t*>, size_t i) {
    return slots_[i].present ? slots_[i].flags.data() : nullptr;
  }

  uint32_t SizeAfter(size_t i) const;

  const remote::Signature& sig_;
  std::vector<remote::Slot>& slots_;
  std::vector<uint16_t> numbers16_;                    // kU16InOut values
  std::vector<std::vector<char>> buffers_;             // kTextOut / kBytesOut
  std::vector<std::vector<uint32_t>> arrays_;          // kHandleArrayOut
  std::vector<std::vector<const char*>> text_pointers_;  // kTextArray
};

}  // namespace inxbld::dbengine::server
