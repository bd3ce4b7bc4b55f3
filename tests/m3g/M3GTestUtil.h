#pragma once
// Helpers shared by the scene-graph tests.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "m3g/Transform.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace m3gtest {

// A new object held by a smart pointer for the test's duration.
template <class T, class... A>
midp::ReferenceCountedPointer<T> make(A&&... args) {
  return midp::ReferenceCountedPointer<T>(new T(std::forward<A>(args)...));
}

template <class T>
midp::array<T> arrayOf(std::initializer_list<T> values) {
  midp::array<T> a(static_cast<int32_t>(values.size()));
  int32_t i = 0;
  for (const T& v : values) a[i++] = v;
  return a;
}

inline void expectMatrix(const midp::Transform& t, std::initializer_list<float> expected, float tol = 1e-5f) {
  const float* m = t.getMatrix();
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(m[i], e, tol) << "row " << i / 4 << " column " << i % 4;
    ++i;
  }
}

}  // namespace m3gtest
