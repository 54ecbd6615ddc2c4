// Call stacks as the crash engine records and reports them.
//
// A RawStack is what is captured at the moment of a throw or a fault: code addresses only, cheap
// to take and fixed in size, so capturing allocates nothing. ResolveStack turns it into a
// CallStack of source file names and line numbers when a report needs them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace inxbld::crash {

struct RawStack {
  static constexpr size_t kMaxFrames = 64;
  // Addresses inside the calling instruction of each frame (return address - 1), the first
  // entry being the innermost frame of interest.
  std::array<void*, kMaxFrames> frames{};
  size_t count = 0;
};

struct CallStackEntry {
  std::string unit_file_name;  // source file name without folder; empty when unknown
  int line = 0;                // 0 when unknown
  std::string function;        // demangled name; empty when unknown
};

using CallStack = std::vector<CallStackEntry>;

}  // namespace inxbld::crash
