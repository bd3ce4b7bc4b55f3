#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "M3GTestUtil.h"
#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"

using namespace midp;
using m3gtest::arrayOf;
using m3gtest::make;

namespace {

struct SkinFixture {
  ReferenceCountedPointer<VertexBuffer> vb;
  ReferenceCountedPointer<Group> skeleton;
  ReferenceCountedPointer<SkinnedMesh> mesh;
};

// A mesh of n float vertices along x (vertex i at (i, 0, 0)) with an empty skeleton.
SkinFixture skinFixture(int32_t n) {
  SkinFixture f;
  auto pos = make<VertexArray>(n, 3, VertexArray::FLOAT);
  for (int32_t i = 0; i < n; ++i) {
    const float p[3] = {static_cast<float>(i), 0, 0};
    pos->setFloats(i, 1, p);
  }
  f.vb = make<VertexBuffer>();
  f.vb->setPositionsRaw(pos, nullptr, 1);
  f.skeleton = make<Group>();
  array<IndexBuffer*> ibs(1);
  auto ib = make<IndexBuffer>(8, 0, array<int32_t>());
  ibs[0] = ib;
  f.mesh = make<SkinnedMesh>(f.vb.get(), ibs, array<Appearance*>(), f.skeleton.get());
  return f;
}

// Skins the positions on the CPU the way the renderers do: the first zero weight ends a
// vertex's bones.
std::vector<float> skinPositions(SkinnedMesh* mesh) {
  const array<Transform*>& palette = mesh->computePalette();
  VertexArray* positions = mesh->getVertexBuffer()->getPositionsRaw(nullptr);
  const int32_t n = positions->getVertexCount();
  std::vector<float> p(static_cast<size_t>(n) * 3), out(static_cast<size_t>(n) * 3, 0.0f);
  positions->getFloats(0, n, p.data());
  const auto* idx = static_cast<const uint8_t*>(mesh->getBoneIndices()->getDataPointer());
  const auto* w = static_cast<const float*>(mesh->getBoneWeights()->getDataPointer());
  for (int32_t v = 0; v < n; ++v) {
    for (int k = 0; k < 4 && w[v * 4 + k] != 0.0f; ++k) {
      float q[4] = {p[v * 3], p[v * 3 + 1], p[v * 3 + 2], 1};
      palette[idx[v * 4 + k]]->transformRaw(q, 4);
      for (int c = 0; c < 3; ++c) out[v * 3 + c] += w[v * 4 + k] * q[c];
    }
  }
  return out;
}

}  // namespace

TEST(SkinnedMesh, VerticesFollowARotatedBone) {
  SkinFixture f = skinFixture(3);
  auto upper = make<Group>();
  auto lower = make<Group>();
  f.skeleton->addChild(upper);
  upper->addChild(lower);
  lower->setTranslation(1, 0, 0);
  EXPECT_EQ(f.skeleton->getParent(), f.mesh.get());
  EXPECT_EQ(f.mesh->getBone(0), f.skeleton.get());  // the skeleton binds first

  f.mesh->addTransform(upper, 1, 1, 1);  // vertex 1 on the upper bone
  f.mesh->addTransform(lower, 1, 2, 1);  // vertex 2 on the lower bone
  std::vector<float> rest = skinPositions(f.mesh);
  EXPECT_NEAR(rest[3], 1, 1e-5f);
  EXPECT_NEAR(rest[6], 2, 1e-5f);

  // Rotating the lower bone 90° about z turns vertex 2 about (1, 0, 0).
  lower->setOrientation(90, 0, 0, 1);
  std::vector<float> bent = skinPositions(f.mesh);
  EXPECT_NEAR(bent[3], 1, 1e-5f);
  EXPECT_NEAR(bent[6], 1, 1e-4f);
  EXPECT_NEAR(bent[7], 1, 1e-4f);
  // Rotating the upper bone carries the lower one with it.
  upper->setOrientation(90, 0, 0, 1);
  std::vector<float> both = skinPositions(f.mesh);
  EXPECT_NEAR(both[3], 0, 1e-4f);
  EXPECT_NEAR(both[4], 1, 1e-4f);
  EXPECT_NEAR(both[6], -1, 1e-4f);
  EXPECT_NEAR(both[7], 1, 1e-4f);
  // Vertex 0 has no weight: it follows the skeleton, which has not moved.
  EXPECT_NEAR(both[0], 0, 1e-5f);
  f.skeleton->setTranslation(0, 0, 5);
  EXPECT_NEAR(skinPositions(f.mesh)[2], 5, 1e-5f);
}

// A skeleton of three levels with branches, every node turned, scaled and moved by amounts
// that round, and one node outside the mesh.
struct BranchedSkeleton {
  SkinFixture f = skinFixture(12);
  std::vector<ReferenceCountedPointer<Group>> nodes;  // 0 is the skeleton
  ReferenceCountedPointer<Group> elsewhere = make<Group>();

  BranchedSkeleton() {
    nodes.push_back(f.skeleton);
    const int parents[] = {0, 0, 1, 1, 2, 4, 4, 3};
    for (size_t i = 0; i < std::size(parents); ++i) {
      auto node = make<Group>();
      nodes[static_cast<size_t>(parents[i])]->addChild(node);
      nodes.push_back(node);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      const float k = static_cast<float>(i) + 1;
      nodes[i]->setTranslation(0.1f * k, -0.3f / k, 0.7f + k / 3);
      nodes[i]->setOrientation(17.3f * k, 1, 0.2f * k, -0.7f);
      nodes[i]->setScale(1.1f, 0.9f + 0.01f * k, 1.3f);
    }
    elsewhere->setTranslation(2.5f, 0.1f, -1.7f);
    elsewhere->setOrientation(33, 0, 1, 0);
  }
  // Bones listed children before parents and parents before children, with the node
  // outside the mesh among them and one bone twice.
  std::vector<SkinnedMesh::BoneWeight> bones() const {
    const int order[] = {7, 2, 5, 1, 4, 8, 3, 6, 2};
    std::vector<SkinnedMesh::BoneWeight> out;
    for (size_t i = 0; i < std::size(order); ++i)
      out.push_back({nodes[static_cast<size_t>(order[i])].get(), static_cast<int32_t>(i + 1),
                     static_cast<int32_t>(i), 3});
    out.push_back({elsewhere.get(), 2, 10, 2});
    return out;
  }
  void pose() {
    for (size_t i = 0; i < nodes.size(); ++i)
      nodes[i]->setOrientation(-11.0f * static_cast<float>(i), 0.3f, 1, 0.1f);
    elsewhere->setTranslation(1, 2, 3);
  }
};

// Bones bound together share the products of their common ancestors: every bind pose must
// still be the one of binding each bone alone (the same bits), so that the palette and the
// skinned vertices do not change.
TEST(SkinnedMesh, BonesBoundTogetherGetTheBindPosesOfBonesBoundAlone) {
  BranchedSkeleton together, alone;
  const std::vector<SkinnedMesh::BoneWeight> bones = together.bones();
  together.f.mesh->addTransforms(bones.data(), static_cast<int32_t>(bones.size()));
  for (const SkinnedMesh::BoneWeight& b : alone.bones())
    alone.f.mesh->addTransform(b.bone, b.weight, b.firstVertex, b.vertexCount);
  ASSERT_EQ(together.f.mesh->getBoneCount(), 10);  // the skeleton, 8 bones, the node outside
  ASSERT_EQ(alone.f.mesh->getBoneCount(), 10);

  for (bool posed : {false, true}) {
    SCOPED_TRACE(posed ? "posed" : "at rest");
    if (posed) {
      together.pose();
      alone.pose();
    }
    const array<Transform*>& a = together.f.mesh->computePalette();
    const array<Transform*>& b = alone.f.mesh->computePalette();
    for (int32_t i = 0; i < a.length; ++i)
      EXPECT_EQ(0, std::memcmp(a[i]->getMatrix(), b[i]->getMatrix(), 16 * sizeof(float))) << "bone " << i;
    const std::vector<float> pa = skinPositions(together.f.mesh), pb = skinPositions(alone.f.mesh);
    EXPECT_EQ(0, std::memcmp(pa.data(), pb.data(), pa.size() * sizeof(float)));
  }
}

TEST(SkinnedMesh, WeightsReduceToFourNormalisedBones) {
  SkinFixture f = skinFixture(4);
  std::vector<ReferenceCountedPointer<Group>> bones;
  for (int i = 1; i <= 5; ++i) {
    bones.push_back(make<Group>());
    f.skeleton->addChild(bones.back());
    f.mesh->addTransform(bones.back(), 0, 0, 4);  // bone indices 1 .. 5 in this order
  }
  f.mesh->addTransform(bones[1], 3, 0, 1);  // vertex 0: 3 on bone 2, 1 on bone 5
  f.mesh->addTransform(bones[4], 1, 0, 1);
  f.mesh->addTransform(bones[1], 4, 1, 1);  // vertex 1: 4 on bone 2, -2 on bone 1
  f.mesh->addTransform(bones[0], -2, 1, 1);
  f.mesh->addTransform(bones[2], 2, 3, 1);  // vertex 3: equal weights on bones 3 and 4
  f.mesh->addTransform(bones[3], 1, 3, 1);
  f.mesh->addTransform(bones[3], 1, 3, 1);  // adds up to 2
  auto* idx = static_cast<const int8_t*>(f.mesh->getBoneIndices()->getDataPointer());
  auto* w = static_cast<const float*>(f.mesh->getBoneWeights()->getDataPointer());
  const int8_t expectIdx[4][4] = {{2, 5, 0, 0}, {2, 1, 0, 0}, {0, 0, 0, 0}, {3, 4, 0, 0}};
  const float expectW[4][4] = {
      {0.75f, 0.25f, 0, 0}, {1, 0, 1.0f / 3, 1.0f / 3}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
  for (int v = 0; v < 4; ++v) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(idx[v * 4 + k], expectIdx[v][k]) << v << "," << k;
      EXPECT_FLOAT_EQ(w[v * 4 + k], expectW[v][k]) << v << "," << k;
    }
  }

  array<int32_t> verts(4);
  array<float> weights(4);
  EXPECT_EQ(f.mesh->getBoneVertices(bones[1], verts, weights), 2);
  EXPECT_EQ(verts[0], 0);
  EXPECT_EQ(verts[1], 1);
  EXPECT_FLOAT_EQ(weights[0], 0.75f);
  EXPECT_FLOAT_EQ(weights[1], 4.0f / 6);
  EXPECT_EQ(f.mesh->getBoneVertices(bones[3], array<int32_t>(), weights), 1);
  EXPECT_EQ(f.mesh->getBoneVertices(f.mesh, verts, weights), 0);  // never bound
}

TEST(SkinnedMesh, RangesOutsideTheBufferAreRefusedAndIndicesStayInThePalette) {
  SkinFixture f = skinFixture(3);
  auto bone = make<Group>();
  f.skeleton->addChild(bone);
  f.mesh->addTransform(bone, 5, 2, 2);  // runs past vertex 2
  f.mesh->addTransform(bone, 5, -1, 1);
  f.mesh->addTransform(bone, 5, 0x7FFFFFFF, 1);
  EXPECT_EQ(f.mesh->getBoneCount(), 1);  // not even bound
  f.mesh->addTransform(bone, 5, 2, 1);
  EXPECT_EQ(f.mesh->getBoneCount(), 2);

  // Far more bones than one byte can address: every index stays below the palette size.
  SkinFixture many = skinFixture(2);
  std::vector<ReferenceCountedPointer<Group>> bones;
  for (int i = 0; i < 300; ++i) {
    bones.push_back(make<Group>());
    many.skeleton->addChild(bones.back());
    many.mesh->addTransform(bones.back(), i < 200 ? 1 : 1000 + i, 0, 2);
  }
  const int32_t paletteSize = many.mesh->computePalette().length;
  EXPECT_EQ(paletteSize, 301);
  auto* idx = static_cast<const uint8_t*>(many.mesh->getBoneIndices()->getDataPointer());
  for (int k = 0; k < 8; ++k) EXPECT_LT(idx[k], paletteSize);
  EXPECT_EQ(idx[0], 255);  // the strongest bones that fit in a byte
  auto* w = static_cast<const float*>(many.mesh->getBoneWeights()->getDataPointer());
  EXPECT_GT(w[0], 0.2f);
}

TEST(SkinnedMesh, DuplicateHasItsOwnSkeletonAndWeights) {
  SkinFixture f = skinFixture(2);
  auto bone = make<Group>();
  bone->setUserID(12);
  f.skeleton->addChild(bone);
  f.mesh->addTransform(bone, 2, 1, 1);
  ReferenceCountedPointer<Object3D> dupObj(f.mesh->duplicate());
  SkinnedMesh* dup = SkinnedMesh::cast(dupObj);
  ASSERT_NE(dup, nullptr);
  ASSERT_NE(dup->getSkeleton(), nullptr);
  EXPECT_NE(dup->getSkeleton(), f.skeleton.get());
  EXPECT_EQ(dup->getSkeleton()->getParent(), dup);
  Node* dupBone = Node::cast(dup->find(12));
  ASSERT_NE(dupBone, nullptr);
  EXPECT_NE(dupBone, bone.get());
  EXPECT_EQ(dup->getBoneCount(), 2);
  EXPECT_EQ(dup->getBone(1), dupBone);
  array<int32_t> verts(2);
  array<float> weights(2);
  EXPECT_EQ(dup->getBoneVertices(dupBone, verts, weights), 1);
  EXPECT_EQ(verts[0], 1);
  EXPECT_EQ(SkinnedMesh::cast(f.vb), nullptr);
  EXPECT_EQ(f.mesh->getType(), 16);
}
