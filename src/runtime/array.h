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
// the elements: the array that drops the last reference does. An array made with a
// length keeps this block and its elements in one allocation (the elements follow the
// block at an aligned offset); a wrapped table keeps only the block.
class array_data : public RefCounted {
 public:
  enum Storage : uint8_t { kBorrowed, kInline };
  array_data(void* data, int32_t elementSize, int32_t count, Storage kind, uint32_t align)
      : data(data), elementSize(elementSize), count(count), align(align), kind(kind) {}
  void* data;
  int32_t elementSize;
  int32_t count;
  uint32_t align;  // of an inline block's allocation; 0 for the default new alignment
  Storage kind;    // kInline: allocated by an array, freed with the last handle

  // An inline block for count elements of the given size and alignment: the block's
  // header, then the elements from the returned data pointer on (not yet constructed).
  static array_data* allocateInline(size_t elementSize, size_t elementAlign, int32_t count) {
    const size_t a = elementAlign > alignof(array_data) ? elementAlign : alignof(array_data);
    const size_t offset = (sizeof(array_data) + a - 1) / a * a;
    const size_t bytes = offset + elementSize * static_cast<size_t>(count);
    const bool overAligned = a > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    void* raw = overAligned ? ::operator new(bytes, std::align_val_t(a)) : ::operator new(bytes);
    return new (raw) array_data(static_cast<unsigned char*>(raw) + offset, static_cast<int32_t>(elementSize),
                                count, kInline, overAligned ? static_cast<uint32_t>(a) : 0);
  }
  // Frees a block whose count has reached 0; the elements are already destroyed.
  static void free(array_data* d) {
    if (d->kind != kInline) {
      delete d;
      return;
    }
    const uint32_t align = d->align;
    d->~array_data();
    if (align)
      ::operator delete(static_cast<void*>(d), std::align_val_t(align));
    else
      ::operator delete(static_cast<void*>(d));
  }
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

  // Detaches the storage; frees the block (without destroying its elements) when this
  // was the last handle.
  virtual void releaseData() {
    if (array_data* d = detach()) array_data::free(d);
  }

  int32_t length = 0;

 protected:
  // Step shared by every instance: returns the block when this handle was the last one
  // on it (the caller then destroys the elements of an inline block and frees it), else
  // null.
  array_data* detach() {
    array_data* d = storage;
    storage = nullptr;
    length = 0;
    if (!d || !d->release()) return nullptr;
    return d;
  }

  array_data* storage = nullptr;
};

template <class T>
class array : public array_base {
 public:
  using value_type = T;

  array() = default;
  // n > 0: n new elements (0, false, null, empty inner arrays, default records), in one
  // allocation with the shared block.
  explicit array(int32_t n) {
    if (n <= 0) return;
    array_data* d = array_data::allocateInline(sizeof(T), alignof(T), n);
    T* block = static_cast<T*>(d->data);
    for (int32_t i = 0; i < n; ++i) new (block + i) T();
    setData(n, d);
  }
  // Wraps existing memory without copying and without ownership: the array never
  // frees it (constant tables). Null data or n < 1 gives an array without storage.
  array(T* data, int32_t n) {
    if (!data || n < 1) return;
    setData(n, new array_data(data, static_cast<int32_t>(sizeof(T)), n, array_data::kBorrowed, 0));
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
    array_data* d = detach();
    if (!d) return;
    if (d->kind == array_data::kInline) std::destroy_n(static_cast<T*>(d->data), d->count);
    array_data::free(d);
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
