// The OS- and ABI-dependent part of the crash engine's exception side on Windows (mingw-w64,
// whose C++ runtime is linked statically): the link wraps the runtime's __cxa_throw,
// __cxa_rethrow and __cxa_begin_catch (ld --wrap, see src/crash/CMakeLists.txt), so every throw
// of the program, the runtime's own included, passes through here first.
//
// An unhandled exception: the runtime's throw finds no handler, enters a "catch" itself and
// calls std::terminate. That catch is told from a catch in the program by the stack: it
// happens while the throw's own frame is still below it.
#include <cstdint>
#include <typeinfo>

#include "crash/crash_engine.h"

namespace {

// The stack position of the wrapped throw now in progress on this thread (0: none).
thread_local uintptr_t g_throw_frame = 0;

uintptr_t HereOnTheStack() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

}  // namespace

extern "C" {

[[noreturn]] void __real___cxa_throw(void* object, void* type, void (*destructor)(void*));
[[noreturn]] void __real___cxa_rethrow();
void* __real___cxa_begin_catch(void* exception_header) noexcept;

[[noreturn]] void __wrap___cxa_throw(void* object, void* type, void (*destructor)(void*)) {
  inxbld::crash::internal::OnThrow(object, static_cast<std::type_info*>(type),
                                   __builtin_return_address(0));
  g_throw_frame = HereOnTheStack();
  __real___cxa_throw(object, type, destructor);
}

[[noreturn]] void __wrap___cxa_rethrow() {
  g_throw_frame = HereOnTheStack();
  __real___cxa_rethrow();
}

void* __wrap___cxa_begin_catch(void* exception_header) noexcept {
  void* adjusted = __real___cxa_begin_catch(exception_header);
  // The stack grows downwards: a catch below the throw's frame is the runtime's own.
  const bool from_runtime = g_throw_frame != 0 && HereOnTheStack() < g_throw_frame;
  g_throw_frame = 0;
  if (inxbld::crash::internal::WantsCatchReports()) {
    inxbld::crash::internal::OnCatch(adjusted, from_runtime);
  }
  return adjusted;
}

}  // extern "C"

namespace inxbld::crash::internal {

bool ExceptionHooksLinked() { return true; }

}  // namespace inxbld::crash::internal
