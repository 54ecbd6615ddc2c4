// Call stacks on Windows. Capture: RtlCaptureStackBackTrace for the running thread,
// RtlVirtualUnwind from a saved context for faults and samples. Resolution: the debug
// information of mingw builds (DWARF) has no reader on Windows here, so every frame is given
// as its module and offset ("VlrBldInxCli.exe+0x1a2b3" in the function field, no file or line);
// scripts/symbolize-windows-stack.sh turns those into file:line with the mingw addr2line.
#include "crash/stack_capture.h"
#include "crash/win32_stack_walk.h"

#include "platform/win32_api.h"

#include <cstdio>
#include <mutex>

#include "platform/win32_text.h"

namespace inxbld::crash {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RawStack CaptureStackFrom(const void* return_address) {
  void* frames[RawStack::kMaxFrames];
  const USHORT n = RtlCaptureStackBackTrace(1, RawStack::kMaxFrames, frames, nullptr);
  RawStack out;
  size_t first = 0;
  for (size_t i = 0; i < n; ++i) {
    if (frames[i] == return_address) {
      first = i;
      break;
    }
  }
  for (size_t i = first; i < n && out.count < RawStack::kMaxFrames; ++i) {
    out.frames[out.count++] = static_cast<char*>(frames[i]) - 1;  // inside the call
  }
  return out;
}

RawStack CaptureSignalStack() {
  // Without a saved context (the abort signal): the calling thread from here outwards.
  CONTEXT context;
  RtlCaptureContext(&context);
  return WalkStackFromContext(&context);
}

RawStack WalkStackFromContext(const void* saved) {
  CONTEXT context = *static_cast<const CONTEXT*>(saved);
  RawStack out;
  bool first = true;
  while (context.Rip != 0 && out.count < RawStack::kMaxFrames) {
    out.frames[out.count++] = reinterpret_cast<void*>(context.Rip - (first ? 0 : 1));
    first = false;
    DWORD64 image_base = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
    if (function == nullptr) {
      // A leaf function: the return address is on top of the stack.
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handler_data = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context,
                     &handler_data, &establisher, nullptr);
  }
  return out;
}

CallStack ResolveStack(const RawStack& raw) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  CallStack stack;
  stack.reserve(raw.count);
  for (size_t i = 0; i < raw.count; ++i) {
    HMODULE module = nullptr;
    CallStackEntry entry;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(raw.frames[i]), &module)) {
      wchar_t path[MAX_PATH];
      const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
      char offset[32];
      std::snprintf(offset, sizeof offset, "+0x%llx",
                    static_cast<unsigned long long>(static_cast<const char*>(raw.frames[i]) -
                                                    reinterpret_cast<const char*>(module)));
      entry.function =
          BaseName(platform::AnsiFromWideLossy(std::wstring_view(path, n))) + offset;
    }
    stack.push_back(entry);
  }
  return stack;
}

}  // namespace inxbld::crash
