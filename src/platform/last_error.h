// The failure side of every Env call, on every platform: the English texts of the Windows error
// numbers the product keeps, and the per-thread last error code.
//
// Every failing Env call builds its Status through Fail, which also stores the code as the
// calling thread's last error; successful calls never touch it.
// Thread safety: all functions may be called from any thread; the last error is per thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace inxbld::platform {

// A short English description of a Windows error number, as the system's message table words it.
std::string WindowsErrorText(uint32_t code);

// A failed Status "<subject>: <text of code>" whose code also becomes this thread's last error.
Status Fail(uint32_t code, const std::string& subject);

// The calling thread's last error code.
uint32_t ThreadLastError();
void SetThreadLastError(uint32_t code);

}  // namespace inxbld::platform
