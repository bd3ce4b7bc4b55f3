// Counts heap allocations while an animated model is sampled and a skinned mesh is
// skinned frame after frame: once warm, a frame allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "M3GScenes.h"

namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocationCount{0};

void* countedAllocation(std::size_t n, std::size_t align) {
  if (gCountAllocations.load(std::memory_order_relaxed)) gAllocationCount.fetch_add(1);
  if (n == 0) n = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return countedAllocation(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) {
  return countedAllocation(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

TEST(M3GFrameCost, WarmFramesAllocateNothing) {
  auto model = m3gscenes::animatedModel(30, 20);
  auto skinned = m3gscenes::skinnedModel(1000, 20);
  std::vector<float> positions(3000), out(3000);
  skinned.mesh->getVertexBuffer()->getPositionsRaw(nullptr)->getFloats(0, 1000, positions.data());
  // Warm up: caches, palette and the shared node path are built on first use.
  model->animate(0);
  m3gscenes::skinOnCpu(skinned.mesh, positions.data(), 1000, out.data());

  gAllocationCount = 0;
  gCountAllocations = true;
  for (int frame = 1; frame <= 60; ++frame) {
    model->animate(frame * 16);
    skinned.bones[3]->setOrientation(static_cast<float>(frame), 0, 0, 1);
    m3gscenes::skinOnCpu(skinned.mesh, positions.data(), 1000, out.data());
  }
  gCountAllocations = false;
  EXPECT_EQ(gAllocationCount.load(), 0);
  EXPECT_GT(std::abs(out[2998] - positions[2998]), 0.1f);  // the bend moved the vertices past bone 3
}
