// Failures of Windows calls become a Status carrying the system's own error number
// (GetLastError, WSAGetLastError) unchanged, stored as the thread's last error through Fail
// (last_error.h). One exception: Winsock's "connection refused" (10061) becomes 1225
// (kErrorConnectionRefused), the number the rest of the system reports for it and the product
// checks for. Thread safety: any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/last_error.h"
#include "platform/status.h"

namespace inxbld::platform {

// Fail(code, subject), code mapped as above.
Status Win32Error(const std::string& subject, uint32_t code);

// Win32Error(subject, GetLastError()).
Status LastWin32Error(const std::string& subject);

// Win32Error(subject, WSAGetLastError()).
Status LastSocketError(const std::string& subject);

}  // namespace inxbld::platform
