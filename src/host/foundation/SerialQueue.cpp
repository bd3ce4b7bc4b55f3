/*
 * Runs queued operations one after another on a worker thread and passes their results to a run
 * loop. add and stop change the queue under mutex_ and wake the worker through cond_. stop also
 * clears the shared alive flag, so work posted earlier but not yet run is dropped too.
 */
#include "host/foundation/SerialQueue.h"

#include <memory>

#include "host/foundation/RunLoop.h"

namespace host {

SerialQueue::SerialQueue(RunLoop* resultLoop) : resultLoop_(resultLoop ? resultLoop : &RunLoop::main()) {
  worker_ = std::thread([this] { workerLoop(); });
}

SerialQueue::~SerialQueue() { stop(); }

bool SerialQueue::add(Operation op) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    queue_.push_back(std::move(op));
  }
  cond_.notify_one();
  return true;
}

void SerialQueue::postToMain(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
  }
  // The posted work checks again: the queue may stop before the loop runs it. The flag
  // outlives the queue through the shared pointer.
  resultLoop_->performOnMain([alive = alive_, fn = std::move(fn)] {
    if (*alive) fn();
  });
}

void SerialQueue::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_ && !worker_.joinable()) return;
    stopped_ = true;
    queue_.clear();
  }
  *alive_ = false;
  cond_.notify_all();
  // An operation that calls stop runs on the worker, which cannot join itself. The thread stays
  // joinable, so a later stop from another thread passes the early return and joins it.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool SerialQueue::isStopped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

size_t SerialQueue::pendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + (running_ ? 1 : 0);
}

void SerialQueue::workerLoop() {
  for (;;) {
    Operation op;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cond_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (stopped_) return;
      op = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
    }
    op();
    // Declared after op, so the lock is released before op and its captures are destroyed.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
}

}  // namespace host
