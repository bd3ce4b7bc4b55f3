#pragma once
// Root of every reference-counted runtime object. A new object starts with count 0;
// its first holder takes the first reference, and whoever drops the last one deletes it.
#include <atomic>
#include <cstdint>

namespace midp {

class RefCounted {
 public:
  RefCounted() : refCount_(0) {}
  // A copy is a new object: it starts unreferenced whatever the source's count.
  RefCounted(const RefCounted&) : refCount_(0) {}
  RefCounted& operator=(const RefCounted&) { return *this; }
  // -1 marks a destroyed object (nothing reads it; it helps in a debugger).
  virtual ~RefCounted() { refCount_.store(-1, std::memory_order_relaxed); }

  // True when the caller held the last reference and must now delete the object.
  // The test comes from the value the atomic subtraction replaced, so two threads
  // dropping the last two references delete the object exactly once.
  virtual bool release() { return refCount_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  virtual void addRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }

  // A plain read: may already be stale when other threads change the count.
  int32_t getRefCount() const { return refCount_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> refCount_;
};

// Null-safe reference functions. Interface pointers convert to their single Object part.
inline void addReference(RefCounted* o) {
  if (o) o->addRef();
}

// Deletes the object when this was its last reference and reports whether it did.
inline bool releaseReference(RefCounted* o) {
  if (!o) return false;
  if (!o->release()) return false;
  delete o;
  return true;
}

}  // namespace midp
