// Windows: walking a stack from a saved processor context (x64 unwind tables, RtlVirtualUnwind),
// for faults (the faulting instruction's context) and for samples of a suspended thread.
// Allocates nothing; safe inside an exception handler.
#pragma once

#include "crash/call_stack.h"

namespace inxbld::crash {

// The frames from the context's instruction outwards. context: a CONTEXT*, copied, not changed.
// The first entry is the instruction itself; the others are return addresses minus one.
RawStack WalkStackFromContext(const void* context);

}  // namespace inxbld::crash
