// The OS- and ABI-dependent part of the crash engine's exception side (Itanium C++ ABI, glibc):
// it interposes the runtime's __cxa_throw and __cxa_begin_catch, records every throw with its
// call stack and tells the engine when a catch block is entered. The runtime's own functions
// are found with dlsym(RTLD_NEXT); dladdr tells a catch made by the runtime itself on its way
// to std::terminate (an unhandled exception) from a catch in the program.
//
// Interposing works for every throw of the process, the C++ runtime's own included, because an
// executable's definition wins over the shared runtime's. The sanitizers interpose the same
// functions; ours then forwards to theirs.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "crash/crash_engine.h"

namespace {

using ThrowFn = void (*)(void*, void*, void (*)(void*));
using BeginCatchFn = void* (*)(void*);

ThrowFn RealThrow() {
  static const ThrowFn fn = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return fn;
}

BeginCatchFn RealBeginCatch() {
  static const BeginCatchFn fn =
      reinterpret_cast<BeginCatchFn>(dlsym(RTLD_NEXT, "__cxa_begin_catch"));
  return fn;
}

// True when the caller is the runtime's throw or rethrow, which enters a "catch" only to call
// std::terminate for an exception that no handler takes.
bool CalledFromRuntime(const void* return_address) {
  Dl_info info;
  if (dladdr(return_address, &info) == 0 || info.dli_sname == nullptr) return false;
  const char* name = info.dli_sname;
  return std::strcmp(name, "__cxa_throw") == 0 || std::strcmp(name, "__cxa_rethrow") == 0 ||
         std::strncmp(name, "_ZSt17rethrow_exception", 23) == 0;
}

}  // namespace

extern "C" {

// The type argument is a std::type_info*; the compiler's own declaration spells it void*.
void __cxa_throw(void* object, void* type, void (*destructor)(void*)) {
  inxbld::crash::internal::OnThrow(object, static_cast<std::type_info*>(type),
                                   __builtin_return_address(0));
  const ThrowFn real = RealThrow();
  if (real == nullptr) std::abort();
  real(object, type, destructor);
  std::abort();  // the runtime's throw does not return
}

void* __cxa_begin_catch(void* exception_header) noexcept {
  const BeginCatchFn real = RealBeginCatch();
  if (real == nullptr) std::abort();
  void* adjusted = real(exception_header);
  if (inxbld::crash::internal::WantsCatchReports()) {
    inxbld::crash::internal::OnCatch(adjusted, CalledFromRuntime(__builtin_return_address(0)));
  }
  return adjusted;
}

}  // extern "C"

namespace inxbld::crash::internal {

bool ExceptionHooksLinked() { return RealThrow() != nullptr && RealBeginCatch() != nullptr; }

}  // namespace inxbld::crash::internal
