#pragma once
// A background queue that runs one operation at a time on its own worker thread, in the
// order queued. An operation hands its result to the main run loop with postToMain, so
// whatever it produces is used on the main thread only.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace host {

class RunLoop;

class SerialQueue {
 public:
  using Operation = std::function<void()>;

  // The loop results are posted to (the main loop when null).
  explicit SerialQueue(RunLoop* resultLoop = nullptr);
  // Stops the queue and joins the worker.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Queues an operation; false (and nothing queued) once the queue is stopped.
  bool add(Operation op);
  // Posts work to the result loop from an operation; dropped once the queue is stopped,
  // so nothing of a stopped queue reaches the main thread.
  void postToMain(std::function<void()> fn);

  // Drops the waiting operations, lets the running one finish and joins the worker.
  // Idempotent; add() refuses afterwards.
  void stop();
  // Operations that wait for something poll this to give up when the queue stops.
  bool isStopped() const;
  // Operations waiting plus the running one.
  size_t pendingCount() const;

 private:
  void workerLoop();

  RunLoop* resultLoop_;
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::deque<Operation> queue_;
  bool running_ = false;
  bool stopped_ = false;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::thread worker_;
};

}  // namespace host
