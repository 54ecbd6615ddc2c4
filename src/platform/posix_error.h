// Turns POSIX failures (errno values) into the Windows error numbers the product keeps, in one
// place. The texts and the per-thread last error live in last_error.h.
// Thread safety: all functions may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/last_error.h"
#include "platform/status.h"

namespace inxbld::platform {

// The Windows error number for an errno value (kErrorAccessDenied for anything unrecognised
// that concerns permissions, kErrorInvalidParameter for the rest).
uint32_t WindowsErrorFromErrno(int err);

// Fail(WindowsErrorFromErrno(err), subject).
Status PosixError(const std::string& subject, int err);

}  // namespace inxbld::platform
