// Sorts fixed-size entries (key bytes + big-endian record number) bytewise within a memory
// budget. Internal to the index library.
//
// How: the budget is two buffers of entries. Add fills one; when it is full it is sorted
// (on the SortWorker when there is one, while Add goes on filling the other) and, once its
// memory is needed again, written to a temporary file as a sorted run. Drain sorts what is
// left (split over both threads), then merges the runs and the sorted buffers in memory; with
// more runs than one merge takes, merge passes between two temporary files come first.
//
// Promises: Drain delivers every added entry once, in ascending memcmp order. Memory held is
// at most the budget (buffers, merge read buffers) plus a fixed few hundred KiB; buffer pages
// are touched only as entries fill them, so a small sort holds little memory. All file I/O happens on the calling
// thread. Temporary files are named temp_prefix + ".s0" / ".s1", created through env and
// deleted by the destructor.
// Preconditions: Add only before Drain; Drain once; entry_size <= kMaxSortedEntry.
// Thread safety: one thread uses a KeySorter; it may share a SortWorker with other sorters of
// the same thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/common/engine_status.h"
#include "dbengine/index/sort_worker.h"
#include "platform/env.h"
#include "platform/page_buffer.h"

namespace inxbld::dbengine::index {

class KeySorter {
 public:
  // worker: sorts full buffers beside the caller; nullptr sorts on the calling thread.
  KeySorter(platform::Env* env, std::string temp_prefix, size_t entry_size, size_t budget,
            SortWorker* worker = nullptr);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Copies entry_size bytes. May write a sorted run (I/O errors are returned).
  EngineStatus Add(const char* entry) {
    Buffer& b = buffers_[filling_];
    if (b.used == b.allocated) {
      EngineStatus s = MakeRoom();
      if (!s.ok()) return s;
    }
    Buffer& into = buffers_[filling_];
    std::memcpy(into.data + into.used * entry_size_, entry, entry_size_);
    ++into.used;
    ++total_;
    return EngineStatus::Ok();
  }
  // Calls fn for every entry in ascending order; stops at fn's first error.
  EngineStatus Drain(const std::function<EngineStatus(const char* entry)>& fn);

  uint64_t Count() const { return total_; }
  size_t RunsWritten() const { return runs_written_; }  // for tests: 0 means in memory

 private:
  struct Run {
    uint64_t offset;
    uint64_t count;
  };
  struct Buffer {
    platform::PageBuffer memory;
    char* data = nullptr;
    size_t allocated = 0;  // entries
    size_t used = 0;
    size_t touched = 0;    // most entries it ever held: the part of it that is resident
    uint64_t ticket = 0;   // the worker's sort of this buffer, 0 when none is pending
  };
  struct Range {  // sorted entries in memory
    const char* data;
    size_t count;
  };
  struct Temp;

  EngineStatus MakeRoom();
  void Allocate(Buffer& b);
  void Release(Buffer& b);
  uint64_t SortAsync(char* data, size_t count);
  EngineStatus OpenTemp(int which);
  EngineStatus WriteRun(const char* data, size_t count);
  EngineStatus MergePasses(int* from, std::vector<Run>* runs);
  EngineStatus Merge(Temp* from, const std::vector<Run>& runs, const std::vector<Range>& ranges,
                     size_t read_budget, const std::function<EngineStatus(const char*)>& out);

  platform::Env* env_;
  std::string prefix_;
  size_t entry_size_;
  size_t budget_;
  size_t capacity_;  // entries of one buffer
  SortWorker* worker_;
  Buffer buffers_[2];
  int filling_ = 0;
  uint64_t total_ = 0;
  size_t runs_written_ = 0;
  std::vector<Run> runs_;
  std::unique_ptr<Temp> temp_[2];
};

}  // namespace inxbld::dbengine::index
