// The engine's result: success, or an engine error number with its text. Inside the engine
// every operation returns one; the C API turns it into the unsigned result code and the
// per-thread last-error text, once, at the boundary. The full list of numbers and meanings is
// kept in docs/dbengine-errors.md.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace inxbld::dbengine {

// Engine error numbers used across the engine's layers.
namespace code {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kInsufficientBuffer = 5005;  // caller's array too small; first entry filled
inline constexpr uint32_t kCorruptFile = 5050;         // a table or index file failed its checks
inline constexpr uint32_t kInvalidExpression = 5051;   // a key or filter expression does not parse
inline constexpr uint32_t kOwnDetected = 5121;         // reserved for errors the access objects raise
inline constexpr uint32_t kUniqueKeyViolation = 7059;  // a unique order met a duplicate key
inline constexpr uint32_t kSqlError = 7200;            // a statement failed; text holds NativeError
}  // namespace code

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
