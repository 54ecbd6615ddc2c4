// Turns operating-system failures into the Windows error numbers the product keeps, in one
// place, and keeps the per-thread last error code.
//
// Every failing PosixEnv call builds its Status through Fail or PosixError, which also store the
// code as the calling thread's last error; successful calls never touch it.
// Thread safety: all functions may be called from any thread; the last error is per thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace inxbld::platform {

// The Windows error number for an errno value (kErrorAccessDenied for anything unrecognised
// that concerns permissions, kErrorInvalidParameter for the rest).
uint32_t WindowsErrorFromErrno(int err);

// A short English description of a Windows error number, as the system's message table words it.
std::string WindowsErrorText(uint32_t code);

// A failed Status "<subject>: <text of code>" whose code also becomes this thread's last error.
Status Fail(uint32_t code, const std::string& subject);

// Fail(WindowsErrorFromErrno(err), subject).
Status PosixError(const std::string& subject, int err);

// The calling thread's last error code.
uint32_t ThreadLastError();
void SetThreadLastError(uint32_t code);

}  // namespace inxbld::platform
