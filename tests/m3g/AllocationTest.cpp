// Counts heap allocations while an animated model is sampled and a skinned mesh is
// skinned frame after frame: once warm, a frame allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "M3GScenes.h"

TEST(M3GFrameCost, WarmFramesAllocateNothing) {
  auto model = m3gscenes::animatedModel(30, 20);
  auto skinned = m3gscenes::skinnedModel(1000, 20);
  std::vector<float> positions(3000), out(3000);
  skinned.mesh->getVertexBuffer()->getPositionsRaw(nullptr)->getFloats(0, 1000, positions.data());
  // Warm up: caches, palette and the shared node path are built on first use.
  model->animate(0);
  m3gscenes::skinOnCpu(skinned.mesh, positions.data(), 1000, out.data());

  alloccount::start();
  for (int frame = 1; frame <= 60; ++frame) {
    model->animate(frame * 16);
    skinned.bones[3]->setOrientation(static_cast<float>(frame), 0, 0, 1);
    m3gscenes::skinOnCpu(skinned.mesh, positions.data(), 1000, out.data());
  }
  EXPECT_EQ(alloccount::stop(), 0);
  EXPECT_GT(std::abs(out[2998] - positions[2998]), 0.1f);  // the bend moved the vertices past bone 3
}
