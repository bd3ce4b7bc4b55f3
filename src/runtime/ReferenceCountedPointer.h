#pragma once
// Smart pointer holding exactly one reference to its object while non-null.
// One pointer wide; no allocation in any operation.
#include <cstddef>
#include <utility>

#include "runtime/RefCounted.h"

namespace midp {

template <class T>
class ReferenceCountedPointer {
 public:
  ReferenceCountedPointer() = default;
  ReferenceCountedPointer(std::nullptr_t) {}
  ReferenceCountedPointer(T* p) : p_(p) { addReference(p_); }
  ReferenceCountedPointer(const ReferenceCountedPointer& o) : p_(o.p_) { addReference(p_); }
  template <class U>
  ReferenceCountedPointer(const ReferenceCountedPointer<U>& o) : p_(o.get()) {
    addReference(p_);
  }
  ReferenceCountedPointer(ReferenceCountedPointer&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  // Takes over the reference of a pointer to a derived class (returning a local of the
  // derived type as the base type moves it too): no count changes.
  template <class U>
  ReferenceCountedPointer(ReferenceCountedPointer<U>&& o) noexcept : p_(o.p_) {
    o.p_ = nullptr;
  }
  ~ReferenceCountedPointer() {
    T* old = p_;
    p_ = nullptr;
    releaseReference(old);
  }

  // The new reference is taken before the old one is released, so assigning an object
  // that only the old value keeps alive is safe.
  ReferenceCountedPointer& operator=(T* p) {
    if (p == p_) return *this;
    addReference(p);
    T* old = p_;
    p_ = p;
    releaseReference(old);
    return *this;
  }
  ReferenceCountedPointer& operator=(const ReferenceCountedPointer& o) { return *this = o.p_; }
  template <class U>
  ReferenceCountedPointer& operator=(const ReferenceCountedPointer<U>& o) {
    return *this = static_cast<T*>(o.get());
  }
  ReferenceCountedPointer& operator=(ReferenceCountedPointer&& o) noexcept {
    ReferenceCountedPointer taken(std::move(o));
    swap(taken);
    return *this;
  }
  ReferenceCountedPointer& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  void swap(ReferenceCountedPointer& o) noexcept { std::swap(p_, o.p_); }
  void reset() {
    ReferenceCountedPointer empty;
    swap(empty);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  operator T*() const { return p_; }

  bool operator==(T* p) const { return p_ == p; }
  bool operator!=(T* p) const { return p_ != p; }
  bool operator==(std::nullptr_t) const { return p_ == nullptr; }
  bool operator!=(std::nullptr_t) const { return p_ != nullptr; }
  bool operator==(const ReferenceCountedPointer& o) const { return p_ == o.p_; }
  bool operator!=(const ReferenceCountedPointer& o) const { return p_ != o.p_; }

 private:
  template <class U>
  friend class ReferenceCountedPointer;

  T* p_ = nullptr;
};

}  // namespace midp
