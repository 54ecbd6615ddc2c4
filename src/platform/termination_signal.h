// The request to end a long-running process (on POSIX: SIGTERM or SIGINT), received on a
// thread of the program's choosing instead of in an asynchronous handler.
//
// BlockTerminationSignals must run on the main thread before any other thread starts: threads
// inherit the blocked set, so the request stays pending until WaitForTerminationSignal takes
// it. Both may be called once per process.
#pragma once

#include <string>

#include "platform/status.h"

namespace inxbld::platform {

Status BlockTerminationSignals();
// Waits until a termination request arrives; returns its name ("SIGTERM", "SIGINT").
std::string WaitForTerminationSignal();

}  // namespace inxbld::platform
