// The bone palette computed in one pass over the skeleton against each bone's own walk to
// the mesh, and mipmap levels built from box sums against averaging every level from the
// source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "M3GTestUtil.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/M3GMath.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"

using namespace midp;
using m3gtest::make;

namespace {

// 160 vertices; a holder group above the mesh; a skeleton of an 80-bone chain with an
// unbound group after every fifth bone and a 3-bone branch off bone 40.
struct DeepSkeleton {
  ReferenceCountedPointer<Group> holder;
  ReferenceCountedPointer<SkinnedMesh> mesh;
  ReferenceCountedPointer<Group> skeleton;
  std::vector<ReferenceCountedPointer<Group>> bones;
  ReferenceCountedPointer<Group> stray;  // on no branch of the mesh
  std::map<Node*, ReferenceCountedPointer<Transform>> bindPoses;

  DeepSkeleton() {
    auto pos = make<VertexArray>(160, 3, VertexArray::FLOAT);
    for (int v = 0; v < 160; ++v) {
      const float p[3] = {0.5f * v, 0.1f * (v % 5), 0};
      pos->setFloats(v, 1, p);
    }
    auto vb = make<VertexBuffer>();
    vb->setPositionsRaw(pos, nullptr, 1);
    skeleton = make<Group>();
    skeleton->setTranslation(0.5f, -1, 0);
    array<IndexBuffer*> ibs(1);
    auto ib = make<IndexBuffer>(8, 0, array<int32_t>());
    ibs[0] = ib;
    bindPoses[skeleton.get()] = make<Transform>();
    mesh = make<SkinnedMesh>(vb.get(), ibs, array<Appearance*>(), skeleton.get());
    holder = make<Group>();
    holder->setTranslation(3, 4, 5);
    holder->setOrientation(30, 0, 1, 0);
    holder->addChild(mesh);
    mesh->setTranslation(-1, 0, 2);
    mesh->getTransformTo(skeleton, bindPoses[skeleton.get()]);

    Group* parent = skeleton;
    for (int b = 0; b < 83; ++b) {
      auto bone = make<Group>();
      bone->setTranslation(b == 0 ? 0.0f : 0.5f, 0.01f * (b % 3), 0);
      bone->setOrientation(2.0f + b % 7, 0, 0.3f, 1);
      bone->setScale(1.0f + 0.002f * (b % 4), 1, 1);
      if (b == 80) parent = bones[40];  // the branch
      parent->addChild(bone);
      bones.push_back(bone);
      parent = bone;
      if (b < 80 && b % 5 == 4) {
        auto link = make<Group>();
        link->setTranslation(0.1f, 0, 0);
        parent->addChild(link);
        parent = link;
      }
    }
    stray = make<Group>();
    stray->setTranslation(7, 7, 7);
    // Leaves first, so that bones come before their ancestors in the palette.
    for (int b = 82; b >= 0; --b) bind(bones[static_cast<size_t>(b)], b * 160 / 83, 2);
    bind(holder, 0, 160);  // above the mesh
    bind(stray, 10, 3);    // unrelated
  }

  // The mesh holds the holder as a bone: the link back is cut, or neither would go.
  ~DeepSkeleton() { holder->removeChild(mesh); }

  void bind(Node* bone, int32_t first, int32_t count) {
    auto pose = make<Transform>();
    mesh->getTransformTo(bone, pose);
    bindPoses[bone] = pose;
    mesh->addTransform(bone, 2, first, count);
  }
};

TEST(SkinnedMeshPalette, OnePassMatchesEachBonesOwnWalkOnADeepSkeleton) {
  DeepSkeleton s;
  ASSERT_EQ(s.mesh->getBoneCount(), 86);
  for (int frame = 0; frame < 3; ++frame) {
    for (size_t b = 0; b < s.bones.size(); b += 3) s.bones[b]->setOrientation(10.0f * frame + b, 0, 1, 1);
    s.holder->setTranslation(3, 4, 5.0f + frame);
    const array<Transform*>& palette = s.mesh->computePalette();
    ASSERT_EQ(palette.length, s.mesh->getBoneCount());
    float bend = 0;
    for (int32_t i = 0; i < palette.length; ++i) {
      Node* bone = s.mesh->getBone(i);
      Transform expected;
      if (!bone->getTransformTo(s.mesh, &expected)) expected.setIdentity();
      expected.postMultiply(s.bindPoses.at(bone));
      const float* got = palette[i]->getMatrix();
      const float* want = expected.getMatrix();
      float offIdentity = 0;
      for (int k = 0; k < 16; ++k) {
        offIdentity += std::fabs(want[k] - (k % 5 == 0 ? 1.0f : 0.0f));
        ASSERT_NEAR(got[k], want[k], 1e-5f * std::max(1.0f, std::fabs(want[k])))
            << "frame " << frame << " bone " << i << " element " << k;
      }
      bend = std::max(bend, offIdentity);
    }
    // The pose really moved the bones away from their bind poses.
    EXPECT_GT(bend, 0.5f) << "frame " << frame;
  }
}

// Every level as the format's averaging defines it: the box of 2^sx by 2^sy source pixels
// at the level pixel's corner, sx and sy counting the halvings of each side so far.
std::vector<std::vector<uint8_t>> referenceLevels(int32_t format, int32_t w, int32_t h, const uint8_t* src) {
  const int32_t channels = (format & 0xFF) == Image2D::RGBA ? 4 : 3;
  const bool pack565 = (format & 0xFF) == Image2D::RGB565;
  std::vector<std::vector<uint8_t>> levels;
  int32_t sx = 0, sy = 0, lw = w, lh = h;
  for (int32_t l = 0; l < mipmap::levelCountFor(w, h); ++l) {
    const int32_t nw = std::max(w >> l, 1), nh = std::max(h >> l, 1);
    if (nw != lw) sx = l;
    if (nh != lh) sy = l;
    lw = nw;
    lh = nh;
    std::vector<uint8_t> out(static_cast<size_t>(mipmap::levelSize(format, w, h, l)));
    mipmap::averageLevel(src, w, channels, lw, lh, sx, sy, pack565, out.data());
    levels.push_back(out);
  }
  return levels;
}

TEST(Image2DLevels, BoxSumsGiveTheAveragesOfTheSourceForEverySizeAndFormat) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {2, 1},  {1, 7},   {6, 3},   {6, 4},
                                               {5, 13}, {33, 2}, {64, 64}, {300, 3}, {512, 8}};
  const int32_t formats[] = {Image2D::RGB, Image2D::RGBA, Image2D::RGB565};
  uint32_t seed = 12345;
  for (auto [w, h] : sizes) {
    for (int32_t format : formats) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " format " << format);
      const int32_t channels = format == Image2D::RGBA ? 4 : 3;
      std::vector<uint8_t> src(static_cast<size_t>(w) * h * channels);
      for (uint8_t& b : src) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
      }
      auto image = make<Image2D>();
      image->allocateLevels(format, w, h);
      ASSERT_TRUE(image->setPixels(src.data(), static_cast<int64_t>(src.size())));
      const auto want = referenceLevels(format, w, h, src.data());
      ASSERT_EQ(image->getLevelsHeld(), static_cast<int32_t>(want.size()));
      for (int32_t l = 0; l < image->getLevelsHeld(); ++l) {
        ASSERT_EQ(image->getLevelSize(l), static_cast<int32_t>(want[l].size()));
        EXPECT_EQ(std::memcmp(image->getLevelData(l), want[l].data(), want[l].size()), 0) << "level " << l;
      }
    }
  }
}

}  // namespace
