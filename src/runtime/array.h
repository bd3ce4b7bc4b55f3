#pragma once
// The runtime's arrays: small value objects naming a shared, reference-counted storage
// block. Copying or assigning an array makes a second handle on the same elements; the
// last handle destroys the elements and frees the block. Element access is unchecked:
// callers index within 0 .. length-1 and test for missing storage first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "runtime/Object.h"

namespace midp {

// The storage block shared by the handles of one array. Its destructor does not free
// the elements: the array that drops the last reference does.
class array_data : public RefCounted {
 public:
  array_data(void* data, int32_t elementSize, int32_t count, bool owns)
      : data(data), elementSize(elementSize), count(count), owns(owns) {}
  void* data;
  int32_t elementSize;
  int32_t count;
  bool owns;  // allocated by an array; freed with the last handle
};

// Descriptor of every array type: name "[", no instances.
class ArrayClass : public Class {
 public:
  String* getName() override;
};

class array_base : public Object {
 public:
  array_base() = default;
  ~array_base() override { array_base::releaseData(); }

  Class* getClass() override { return new ArrayClass(); }

  void* getData() const { return storage ? storage->data : nullptr; }
  array_data* getStorage() const { return storage; }

  // Takes the reference on d before releasing the current storage, so assigning an
  // array to itself or to another handle on the same block never frees the block.
  void setData(int32_t n, array_data* d) {
    addReference(d);
    releaseData();
    storage = d;
    length = d ? n : 0;
  }
  void assign(const array_base& other) { setData(other.length, other.storage); }

  // Detaches the storage; frees the elements when this was the last handle.
  virtual void releaseData() { detach(); }

  int32_t length = 0;

 protected:
  // Step shared by every instance: returns the element block when this handle was the
  // last one on an owned block (the caller then destroys and frees it), else null.
  void* detach() {
    array_data* d = storage;
    storage = nullptr;
    length = 0;
    if (!d) return nullptr;
    void* block = d->data;
    bool owns = d->owns;
    if (!releaseReference(d)) return nullptr;
    return owns ? block : nullptr;
  }

  array_data* storage = nullptr;
};

template <class T>
class array : public array_base {
 public:
  using value_type = T;

  array() = default;
  // n > 0: n new elements (0, false, null, empty inner arrays, default records).
  explicit array(int32_t n) {
    if (n <= 0) return;
    T* block =
        static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(n), std::align_val_t(alignof(T))));
    for (int32_t i = 0; i < n; ++i) new (block + i) T();
    setData(n, new array_data(block, static_cast<int32_t>(sizeof(T)), n, true));
  }
  // Wraps existing memory without copying and without ownership: the array never
  // frees it (constant tables). Null data or n < 1 gives an array without storage.
  array(T* data, int32_t n) {
    if (!data || n < 1) return;
    setData(n, new array_data(data, static_cast<int32_t>(sizeof(T)), n, false));
  }
  // A new owned array holding a copy of n elements (a constant table made writable).
  static array copyOf(const T* data, int32_t n) {
    array a(data ? n : 0);
    for (int32_t i = 0; i < a.length; ++i) a[i] = data[i];
    return a;
  }

  array(const array& o) : array_base() { setData(o.length, o.storage); }
  array& operator=(const array& o) {
    assign(o);
    return *this;
  }
  ~array() override { array::releaseData(); }

  void releaseData() override {
    int32_t n = length;
    void* block = detach();
    if (!block) return;
    std::destroy_n(static_cast<T*>(block), n);
    ::operator delete(block, std::align_val_t(alignof(T)));
  }

  T* getData() const { return storage ? static_cast<T*>(storage->data) : nullptr; }
  T& operator[](int32_t i) const { return static_cast<T*>(storage->data)[i]; }

  // The API's tests against null: isSame(nullptr) is true for an array without storage.
  bool isSame(const void* p) const { return static_cast<const void*>(getData()) == p; }
  bool isNotSame(const void* p) const { return !isSame(p); }

  T* begin() const { return getData(); }
  T* end() const { return getData() + length; }
};

}  // namespace midp
