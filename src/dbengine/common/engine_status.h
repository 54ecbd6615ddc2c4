// The engine's result: success, or an engine error number with its text. Inside the engine
// every operation returns one; the C API turns it into the unsigned result code and the
// per-thread last-error text, once, at the boundary. The numbers: error_codes.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "dbengine/common/error_codes.h"

namespace inxbld::dbengine {

class EngineStatus {
 public:
  EngineStatus() = default;
  static EngineStatus Ok() { return {}; }
  static EngineStatus Error(uint32_t number, std::string text) {
    EngineStatus s;
    s.code_ = number;
    s.text_ = std::move(text);
    return s;
  }
  bool ok() const { return code_ == 0; }
  uint32_t code() const { return code_; }
  const std::string& text() const { return text_; }

 private:
  uint32_t code_ = 0;
  std::string text_;
};

}  // namespace inxbld::dbengine
