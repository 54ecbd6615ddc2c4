/*
 * Reads the computer and user names through the Env and cuts each to what a zero-terminated
 * 256-byte buffer would hold. Any exception from the Env becomes the empty text.
 */
#include "util/system_names.h"

#include <algorithm>
#include <cstring>

namespace inxbld::util {
namespace {

constexpr size_t kBufferSize = 256;

// The text as a zero-terminated 256-byte buffer would hold it.
std::string AsBufferText(const std::string& text) {
  const size_t limit = std::min(text.size(), kBufferSize - 1);
  const void* zero = std::memchr(text.data(), '\0', limit);
  // The text stops at the first zero byte within the first 255 bytes; a 300-byte name with no zero
  // byte keeps 255 bytes.
  const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text.data())
                             : limit;
  return text.substr(0, length);
}

}  // namespace

std::string ComputerNameText(platform::Env& env) {
  try {
    return AsBufferText(env.ComputerName());
  } catch (...) {
    return std::string();
  }
}

std::string UserNameText(platform::Env& env) {
  try {
    return AsBufferText(env.UserName());
  } catch (...) {
    return std::string();
  }
}

}  // namespace inxbld::util
