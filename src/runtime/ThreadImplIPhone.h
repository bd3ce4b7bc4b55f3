#pragma once
// The native side of a runtime Thread: one detached thread per Thread.
#include <atomic>
#include <thread>

namespace midp {

class ThreadImplIPhone {
 public:
  ThreadImplIPhone() = default;
  virtual ~ThreadImplIPhone() = default;
  ThreadImplIPhone(const ThreadImplIPhone&) = delete;
  ThreadImplIPhone& operator=(const ThreadImplIPhone&) = delete;

  using Entry = void* (*)(void* argument);
  // Runs entry(argument) on a new detached thread and keeps its id. False when the
  // thread could not be made (entry then never runs).
  bool create(Entry entry, void* argument);
  std::thread::id getId() const { return id_; }

  // Tests make every later creation fail (true) or work again (false).
  static void setCreationFailsForTesting(bool fails);

 private:
  std::thread::id id_{};
};

}  // namespace midp
