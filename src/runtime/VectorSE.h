#pragma once
// The runtime's vector of object pointers ("java.util.Vector"). It keeps one reference on
// every stored object (taken on the Object part for interface types); getters hand out
// pointers without a reference. Capacity starts at 10 and grows by 10. Indexes are not
// checked: callers pass indexes below size.
#include <cstdint>
#include <cstring>

#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {

template <class T>
class VectorSE : public Object {
 public:
  VectorSE() { ensureCapacity(10); }
  explicit VectorSE(int32_t initialCapacity) { ensureCapacity(initialCapacity); }
  VectorSE(const VectorSE&) = delete;
  VectorSE& operator=(const VectorSE&) = delete;
  ~VectorSE() override {
    removeAllElements();
    delete[] data_;
  }

  Class* getClass() override { return new NamedClass("java.util.Vector"); }

  int32_t size() const { return size_; }
  int32_t capacity() const { return capacity_; }

  // Grows the slot array to exactly n when it is smaller; references move with the pointers.
  int32_t ensureCapacity(int32_t n) {
    if (capacity_ >= n) return capacity_;
    T** slots = new T*[static_cast<size_t>(n)]();
    for (int32_t i = 0; i < size_; ++i) slots[i] = data_[i];
    delete[] data_;
    data_ = slots;
    capacity_ = n;
    return capacity_;
  }

  void addElement(T* obj) {
    if (size_ == capacity_) ensureCapacity(capacity_ + capacityIncrement_);
    ++size_;
    setElementAt(obj, size_ - 1);
  }

  T* elementAt(int32_t index) const { return data_[index]; }

  // Takes the new reference before dropping the old, so storing the same object again
  // is safe. Does not change size.
  void setElementAt(T* obj, int32_t index) {
    T* old = data_[index];
    addReference(obj);
    data_[index] = obj;
    releaseReference(old);
  }

  void removeElementAt(int32_t index) {
    for (int32_t i = index + 1; i < size_; ++i) setElementAt(elementAt(i), i - 1);
    setElementAt(nullptr, size_ - 1);
    --size_;
  }

  // By pointer identity, not equals.
  int32_t indexOf(T* obj) const { return indexOf(obj, 0); }
  int32_t indexOf(T* obj, int32_t start) const {
    for (int32_t i = start < 0 ? 0 : start; i < size_; ++i)
      if (data_[i] == obj) return i;
    return -1;
  }

  bool removeElement(T* obj) {
    int32_t i = indexOf(obj);
    if (i == -1) return false;
    removeElementAt(i);
    return true;
  }

  // Drops every element's reference; the capacity stays.
  void removeAllElements() {
    for (int32_t i = 0; i < size_; ++i) setElementAt(nullptr, i);
    size_ = 0;
  }

  // Copies the first min(size, a.length) pointers, without references.
  void copyInto(const array<T*>& a) const {
    int32_t n = size_ < a.length ? size_ : a.length;
    for (int32_t i = 0; i < n; ++i) a[i] = data_[i];
  }

 private:
  int32_t capacityIncrement_ = 10;
  int32_t capacity_ = 0;
  int32_t size_ = 0;
  T** data_ = nullptr;
};

// "java.util.Stack": used through the vector operations.
template <class T>
class Stack : public VectorSE<T> {
 public:
  using VectorSE<T>::VectorSE;
  Class* getClass() override { return new NamedClass("java.util.Stack"); }
};

}  // namespace midp
