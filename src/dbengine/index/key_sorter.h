// Sorts fixed-size entries (key bytes + big-endian record number) bytewise within a memory
// budget. Entries beyond the budget are sorted in runs written to a temporary file, which are
// merged (in several passes when there are many) as the entries are drained. Internal to the
// index library.
//
// Preconditions: Add only before Drain; Drain once. Temporary files are named
// temp_prefix + ".s0" / ".s1", created through env and deleted by the destructor.
// Thread safety: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/engine_status.h"
#include "platform/env.h"

namespace inxbld::dbengine::index {

class KeySorter {
 public:
  KeySorter(platform::Env* env, std::string temp_prefix, size_t entry_size, size_t budget);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Copies entry_size bytes. May spill a sorted run (I/O errors are returned).
  EngineStatus Add(const char* entry);
  // Calls fn for every entry in ascending order; stops at fn's first error.
  EngineStatus Drain(const std::function<EngineStatus(const char* entry)>& fn);

  uint64_t Count() const { return total_; }
  size_t RunsWritten() const { return runs_written_; }  // for tests: 0 means in memory

 private:
  struct Run {
    uint64_t offset;
    uint64_t count;
  };
  struct Temp;

  void SortBuffer();
  EngineStatus Spill();
  EngineStatus OpenTemp(int which);
  EngineStatus MergeRuns(Temp& from, const std::vector<Run>& runs,
                         const std::function<EngineStatus(const char*)>& out);

  platform::Env* env_;
  std::string prefix_;
  size_t entry_size_;
  size_t budget_;
  size_t capacity_;  // entries held in memory
  std::vector<char> buffer_;
  size_t used_ = 0;
  struct Slot {
    uint64_t prefix;
    uint32_t index;
  };
  std::vector<Slot> slots_;
  uint64_t total_ = 0;
  size_t runs_written_ = 0;
  std::vector<Run> runs_;
  std::unique_ptr<Temp> temp_[2];
};

}  // namespace inxbld::dbengine::index
