/*
 * Runs submitted jobs in order on one background thread: Submit queues a job and returns the count
 * of submissions so far as its ticket, Loop counts each finished job, and Wait blocks until that
 * count reaches the ticket.
 */
#include "dbengine/index/sort_worker.h"

namespace inxbld::dbengine::index {

SortWorker::SortWorker(platform::Env* env) {
  thread_ = env->StartThread([this] { Loop(); });
}

SortWorker::~SortWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_->Join();
}

uint64_t SortWorker::Submit(std::function<void()> job) {
  uint64_t ticket;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
    ticket = ++submitted_;
  }
  wake_.notify_one();
  return ticket;
}

void SortWorker::Wait(uint64_t ticket) {
  if (ticket == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return finished_ >= ticket; });
}

void SortWorker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    // The lock is released while the job runs, so Submit and Wait are not held up by it.
    lock.unlock();
    job();
    lock.lock();
    ++finished_;
    done_.notify_all();
  }
}

}  // namespace inxbld::dbengine::index
