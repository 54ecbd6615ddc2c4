// The throws of the calling thread, most recent first: for each, the thrown object, its type,
// the std::exception inside it (when it is one) and the call stack captured where it was thrown.
// The crash engine reads it to give a caught or unhandled exception the stack of its throw
// rather than of the place where it is reported.
//
// Each thread keeps its own small ring of kCapacity records in thread-local storage, so
// recording allocates nothing and needs no lock. A record's object pointers are identities
// only: they may dangle once the exception is gone and must not be followed unless the
// exception is known to be alive (inside its catch block or the terminate handler).
#pragma once

#include <cstddef>
#include <exception>
#include <typeinfo>

#include "crash/call_stack.h"

namespace inxbld::crash {

struct ThrowRecord {
  const void* object = nullptr;              // the thrown object
  const std::type_info* type = nullptr;      // its type
  const std::exception* as_exception = nullptr;  // its std::exception part, or nullptr
  RawStack stack;                            // from the throwing frame outwards
  bool reported_handled = false;             // already reported as a handled exception
};

class ThrowLedger {
 public:
  static constexpr size_t kCapacity = 8;

  // Adds a record for the calling thread, replacing its oldest.
  static void Record(const void* object, const std::type_info* type,
                     const std::exception* as_exception, const RawStack& stack);
  // The calling thread's most recent record whose object or exception part is at address,
  // else nullptr.
  static ThrowRecord* Find(const void* address);
  // The calling thread's most recent record, else nullptr.
  static ThrowRecord* Last();
  // Forgets the calling thread's records (tests).
  static void Clear();
};

}  // namespace inxbld::crash
