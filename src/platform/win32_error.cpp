/*
 * Turns Windows and Winsock error numbers into failed Status values through Fail. The
 * refused-connection code is renamed, and a zero code is turned into a real failure.
 */
#include "platform/win32_error.h"

#include "platform/win32_api.h"

#include "platform/env.h"

namespace inxbld::platform {

Status Win32Error(const std::string& subject, uint32_t code) {
  if (code == WSAECONNREFUSED) code = kErrorConnectionRefused;
  // A failure that left no code behind must still fail.
  if (code == kErrorSuccess) code = kErrorInvalidParameter;
  return Fail(code, subject);
}

Status LastWin32Error(const std::string& subject) {
  return Win32Error(subject, static_cast<uint32_t>(GetLastError()));
}

Status LastSocketError(const std::string& subject) {
  return Win32Error(subject, static_cast<uint32_t>(WSAGetLastError()));
}

}  // namespace inxbld::platform
