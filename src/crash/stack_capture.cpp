#include "crash/stack_capture.h"

#include <unwind.h>

#include <mutex>

#include <backward.hpp>

namespace inxbld::crash {
namespace {

struct Walk {
  RawStack* out = nullptr;
  const void* start = nullptr;  // return address of the first frame to keep; nullptr: signal mode
  bool started = false;
  bool after_signal = false;  // signal mode: a signal frame has been passed
  RawStack all;               // signal mode: every frame, in case no signal frame is found
};

_Unwind_Reason_Code OnFrame(struct _Unwind_Context* context, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  int ip_before_instruction = 0;
  const uintptr_t ip = _Unwind_GetIPInfo(context, &ip_before_instruction);
  if (ip == 0) return _URC_END_OF_STACK;
  // A return address points after the call; the call itself is one byte earlier. The frame
  // interrupted by a signal holds the faulting instruction's own address.
  void* at = reinterpret_cast<void*>(ip_before_instruction ? ip : ip - 1);
  RawStack& out = *walk->out;
  if (walk->start != nullptr) {
    if (!walk->started && reinterpret_cast<const void*>(ip) == walk->start) walk->started = true;
    if (walk->started && out.count < RawStack::kMaxFrames) out.frames[out.count++] = at;
    if (walk->all.count < RawStack::kMaxFrames) walk->all.frames[walk->all.count++] = at;
    return _URC_NO_REASON;
  }
  if (ip_before_instruction) walk->after_signal = true;
  if (walk->after_signal && out.count < RawStack::kMaxFrames) out.frames[out.count++] = at;
  if (walk->all.count < RawStack::kMaxFrames) walk->all.frames[walk->all.count++] = at;
  return _URC_NO_REASON;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RawStack CaptureStackFrom(const void* return_address) {
  RawStack out;
  Walk walk;
  walk.out = &out;
  walk.start = return_address;
  _Unwind_Backtrace(&OnFrame, &walk);
  if (out.count == 0) {
    // Not found: everything below this function.
    for (size_t i = 1; i < walk.all.count; ++i) out.frames[out.count++] = walk.all.frames[i];
  }
  return out;
}

RawStack CaptureSignalStack() {
  RawStack out;
  Walk walk;
  walk.out = &out;
  walk.start = nullptr;
  _Unwind_Backtrace(&OnFrame, &walk);
  if (out.count == 0) out = walk.all;
  return out;
}

CallStack ResolveStack(const RawStack& raw) {
  static std::mutex mu;
  static backward::TraceResolver* resolver = new backward::TraceResolver();  // never freed
  std::lock_guard<std::mutex> lock(mu);
  CallStack stack;
  stack.reserve(raw.count);
  for (size_t i = 0; i < raw.count; ++i) {
    try {
      const backward::ResolvedTrace t =
          resolver->resolve(backward::ResolvedTrace(backward::Trace(raw.frames[i], i)));
      // The innermost location, then each place where code was inlined, outwards. The
      // resolver names at each inlining place the function inlined there, which is the function
      // of the previous location; the last location lies in the frame's own function.
      const auto& inl = t.inliners;
      const std::string outermost =
          t.source.function.empty() || !inl.empty() ? t.object_function : t.source.function;
      stack.push_back({BaseName(t.source.filename), static_cast<int>(t.source.line),
                       inl.empty() ? outermost : inl[0].function});
      for (size_t k = 0; k < inl.size(); ++k) {
        stack.push_back({BaseName(inl[k].filename), static_cast<int>(inl[k].line),
                         k + 1 < inl.size() ? inl[k + 1].function : outermost});
      }
    } catch (...) {
      stack.push_back(CallStackEntry{});
    }
  }
  return stack;
}

}  // namespace inxbld::crash
