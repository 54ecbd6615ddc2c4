// A helper thread for CPU-heavy parts of bulk work: an index build hands it full buffers of
// entries to sort and a large table scan the checks of the next chunk of records, goes on
// with its own part, then waits for the job's ticket before it touches what the job owns.
// Jobs run one at a time, in submission order.
//
// Promises: every submitted job runs exactly once; Wait(ticket) returns once that job (and
// every job submitted before it) has finished; the destructor runs the jobs still queued and
// joins the thread. Jobs must not do file I/O through the build's Env (that stays on the
// calling thread, so the order of writes does not depend on timing) and must not throw.
// Thread safety: Submit and Wait from one owning thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/env.h"

namespace inxbld::dbengine::index {

class SortWorker {
 public:
  explicit SortWorker(platform::Env* env);
  ~SortWorker();
  SortWorker(const SortWorker&) = delete;
  SortWorker& operator=(const SortWorker&) = delete;

  // Queues job; the ticket names it for Wait.
  uint64_t Submit(std::function<void()> job);
  // Blocks until job ticket has run. A ticket of 0 (none) returns at once.
  void Wait(uint64_t ticket);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;  // new job or stop, for the thread
  std::condition_variable done_;  // a job finished, for Wait
  std::deque<std::function<void()>> queue_;
  uint64_t submitted_ = 0;
  uint64_t finished_ = 0;
  bool stop_ = false;
  std::unique_ptr<platform::Thread> thread_;
};

}  // namespace inxbld::dbengine::index
