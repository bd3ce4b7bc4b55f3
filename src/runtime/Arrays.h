#pragma once
// Array utilities: fill, search, two-dimensional allocation and slot placement.
#include <cstdint>

#include "runtime/array.h"

namespace midp {

class Arrays {
 public:
  // Sets every element 0 .. length-1 to value (scalars and plain pointers).
  template <class T, class V>
  static void fill(const array<T>& a, V value) {
    for (int32_t i = 0; i < a.length; ++i) a[i] = static_cast<T>(value);
  }
  // Fills every row; rows without storage are left alone.
  template <class T, class V>
  static void fill(const array<array<T>>& a, V value) {
    for (int32_t i = 0; i < a.length; ++i) fill(a[i], value);
  }

  // Index of the first element equal to value at or after start, -1 when none.
  // Pointer arrays compare by identity.
  template <class T, class V>
  static int32_t indexOf(V value, const array<T>& a, int32_t start) {
    for (int32_t i = start; i < a.length; ++i)
      if (a[i] == static_cast<T>(value)) return i;
    return -1;
  }

  static array<array<int32_t>> newIntArray2D(int32_t rows, int32_t columns) {
    return new2D<int32_t>(rows, columns);
  }
  static array<array<int16_t>> newShortArray2D(int32_t rows, int32_t columns) {
    return new2D<int16_t>(rows, columns);
  }

  // Puts obj into the first slot holding freeMarker unless obj is already present:
  // -2 when present (nothing stored, even when a free slot comes first), -1 when no
  // slot is free, else the index where obj now is.
  template <class T>
  static int32_t placeObject(T* obj, const array<T*>& a, T* freeMarker) {
    int32_t free = -1;
    for (int32_t i = 0; i < a.length; ++i) {
      if (free == -1 && a[i] == freeMarker) {
        free = i;
      } else if (a[i] == obj) {
        return -2;
      }
    }
    if (free == -1) return -1;
    a[free] = obj;
    return free;
  }

 private:
  template <class T>
  static array<array<T>> new2D(int32_t rows, int32_t columns) {
    array<array<T>> outer(rows);
    for (int32_t i = 0; i < outer.length; ++i) outer[i] = array<T>(columns);
    return outer;
  }
};

}  // namespace midp
