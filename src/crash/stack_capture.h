// Capturing and resolving call stacks: the one unit that knows how stacks are walked (the
// unwinder of the compiler runtime) and how addresses become source lines (backward-cpp over
// libdw). Everything else in the crash layer sees only RawStack and CallStack.
//
// Capture functions allocate nothing and may be called inside the throw hook and from a signal
// handler. ResolveStack allocates and reads debug information; it is serialised by a lock and
// safe from any thread.
#pragma once

#include "crash/call_stack.h"

namespace inxbld::crash {

// The stack of the calling thread starting at the frame whose return address is
// return_address (the caller of the function that passes __builtin_return_address(0)); when
// that frame is not found, the whole stack below the capture function.
RawStack CaptureStackFrom(const void* return_address);

// The stack of the calling thread inside a signal handler, starting at the interrupted frame
// (the frames of the handler and the signal trampoline left out).
RawStack CaptureSignalStack();

// Source file (without folder), line and function of every frame, followed by one entry for
// each place that code was inlined at (innermost first); frames without debug information give
// empty entries.
CallStack ResolveStack(const RawStack& raw);

}  // namespace inxbld::crash
