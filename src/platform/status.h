// The result of a platform call: success, or a Windows error number with a message that names
// the file or object concerned. Cheap to copy; no exceptions cross the platform seam.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace inxbld::platform {

class Status {
 public:
  Status() = default;  // success
  static Status Ok() { return Status(); }
  static Status Error(uint32_t code, std::string message) {
    Status s;
    s.code_ = code == 0 ? 1 : code;
    s.message_ = std::move(message);
    return s;
  }

  bool ok() const { return code_ == 0; }
  uint32_t code() const { return code_; }
  const std::string& message() const { return message_; }
  std::string ToString() const {
    return ok() ? "OK" : "error " + std::to_string(code_) + ": " + message_;
  }

 private:
  uint32_t code_ = 0;
  std::string message_;
};

}  // namespace inxbld::platform
