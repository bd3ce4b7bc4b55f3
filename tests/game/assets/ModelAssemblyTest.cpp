// Merging person parts into one skinned mesh: vertices and indices follow each other,
// bones pair up by their place in the skeleton's pre-order, weights become 512ths of the
// vertex's total, a head anchor's hair groups are pruned, and a merge that 16-bit indices
// cannot address is refused.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "m3g/SkinnedMesh.h"

using midp::SkinnedMesh;
using modeltest::Group;
using modeltest::ModelManager;
using modeltest::Node;
using modeltest::ReferenceCountedPointer;

namespace {

// root (1) -> a (2) -> b (3); the head anchor 702 under b holds a hair group (id 0, one
// named child) and a named group that stays.
Group* skeleton(bool withHair) {
  auto* root = new Group();
  root->setUserID(1);
  auto* a = new Group();
  a->setUserID(2);
  auto* b = new Group();
  b->setUserID(3);
  root->addChild(a);
  a->addChild(b);
  if (withHair) {
    auto* anchor = new Group();
    anchor->setUserID(702);
    auto* hair = new Group();
    auto* hairMesh = new Group();
    hairMesh->setUserID(500);
    hair->addChild(hairMesh);
    auto* keep = new Group();
    keep->setUserID(701);
    anchor->addChild(hair);
    anchor->addChild(keep);
    b->addChild(anchor);
  }
  return root;
}

Node* boneOf(Group* skeletonRoot, int32_t id) { return Node::cast(skeletonRoot->find(id)); }

// A part of n vertices (16-bit positions scaled 0.5, biased by x), explicit or implicit
// strips, the skeleton above, and the given (bone id, weight, first, count) bindings.
SkinnedMesh* part(int32_t n, float biasX, bool explicitIndices, bool withHair,
                  std::vector<std::array<int32_t, 4>> bindings) {
  auto* positions = new midp::VertexArray(n, 3, 2);
  std::vector<int16_t> p;
  for (int32_t i = 0; i < n; ++i) p.insert(p.end(), {static_cast<int16_t>(2 * i), 4, 0});
  positions->setShorts(0, n, p.data());
  auto* uv = new midp::VertexArray(n, 2, 2);
  std::vector<int16_t> t;
  for (int32_t i = 0; i < n; ++i) t.insert(t.end(), {static_cast<int16_t>(i), 1});
  uv->setShorts(0, n, t.data());
  auto* vb = new midp::VertexBuffer();
  const float bias[3] = {biasX, 0, 0};
  vb->setPositionsRaw(positions, bias, 0.5f);
  const float uvBias[2] = {0, 0};
  vb->setTexCoords(0, uv, uvBias, 0.25f);
  auto* strip = new midp::TriangleStripArray();
  midp::array<uint16_t> lengths(1);
  lengths[0] = static_cast<uint16_t>(n);
  strip->setStripLengths(lengths);
  if (explicitIndices) {
    midp::array<uint16_t> idx(n);
    for (int32_t i = 0; i < n; ++i) idx[i] = static_cast<uint16_t>(n - 1 - i);
    strip->setIndices(idx);
  } else {
    strip->setFirstIndex(0);
  }
  midp::array<midp::IndexBuffer*> subs(1);
  subs[0] = strip;
  midp::array<midp::Appearance*> apps(1);
  apps[0] = new midp::Appearance();
  Group* bones = skeleton(withHair);
  auto* mesh = new SkinnedMesh(vb, subs, apps, bones);
  for (const auto& b : bindings) mesh->addTransform(boneOf(bones, b[0]), b[1], b[2], b[3]);
  return mesh;
}

}  // namespace

TEST(ModelAssembly, TwoPartsMergeIntoOneSkinnedMeshWithOffsetsPreOrderBonesAndWeightsIn512ths) {
  // Part 0: 3 vertices, explicit indices; vertex 0 weighs a 3 : b 1, vertex 2 a 1 : b 399
  // (1/400 survives as 1/512ths, it would not as 1/256ths). Part 1: 4 vertices, implicit.
  ReferenceCountedPointer<SkinnedMesh> p0(part(3, 1.0f, true, false, {{2, 3, 0, 2}, {3, 1, 0, 1}, {2, 1, 2, 1}, {3, 399, 2, 1}}));
  ReferenceCountedPointer<SkinnedMesh> p1(part(4, -1.0f, false, false, {{3, 1, 0, 4}}));
  ReferenceCountedPointer<SkinnedMesh> merged(ModelManager::mergeSkinnedMeshes({p0.get(), p1.get()}, nullptr));
  merged->release();
  ASSERT_NE(merged, nullptr);
  midp::VertexBuffer* vb = merged->getVertexBuffer();
  EXPECT_EQ(vb->getVertexCount(), 7);
  float sb[4];
  midp::VertexArray* pos = vb->getPositionsRaw(sb);
  ASSERT_EQ(pos->getComponentType(), 4);
  std::vector<float> xyz(21);
  pos->getFloats(0, 7, xyz.data());
  EXPECT_FLOAT_EQ(xyz[0], 1.0f);              // part 0 vertex 0: 0 * 0.5 + 1
  EXPECT_FLOAT_EQ(xyz[3 * 2], 2 * 2 * 0.5f + 1);
  EXPECT_FLOAT_EQ(xyz[3 * 3], -1.0f);         // part 1 vertex 0 at merged vertex 3
  EXPECT_FLOAT_EQ(xyz[3 * 3 + 1], 2.0f);
  std::vector<float> uv(14);
  vb->getTexCoordsRaw(0, nullptr)->getFloats(0, 7, uv.data());
  EXPECT_FLOAT_EQ(uv[2 * 5], 0.5f);           // part 1 vertex 2: 2 * 0.25

  ASSERT_EQ(merged->getSubmeshCount(), 2);
  const auto& idx = merged->getIndexBuffer(0)->getIndexArray();
  ASSERT_EQ(idx.length, 3);
  EXPECT_EQ((std::vector<int>{idx[0], idx[1], idx[2]}), (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(merged->getIndexBuffer(1)->isImplicit());
  EXPECT_EQ(merged->getIndexBuffer(1)->getFirstIndex(), 3);
  EXPECT_EQ(merged->getAppearance(1), p1->getAppearance(0));

  // Bones: the merged skeleton's own nodes, paired by pre-order position.
  Group* bones = merged->getSkeleton();
  ASSERT_NE(bones, nullptr);
  EXPECT_NE(bones, p0->getSkeleton());
  auto vertices = [&](int32_t boneId) {
    Node* bone = boneOf(bones, boneId);
    const int32_t n = merged->getBoneVertices(bone, midp::array<int32_t>(), midp::array<float>());
    midp::array<int32_t> v(n);
    midp::array<float> w(n);
    merged->getBoneVertices(bone, v, w);
    std::vector<std::pair<int, float>> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(v[i], w[i]);
    return out;
  };
  const auto a = vertices(2), b = vertices(3);
  ASSERT_EQ(a.size(), 3u);  // vertices 0, 1, 2
  EXPECT_FLOAT_EQ(a[0].second, 384.0f / 512.0f);
  EXPECT_FLOAT_EQ(a[1].second, 1.0f);
  EXPECT_EQ(a[2].first, 2);
  EXPECT_FLOAT_EQ(a[2].second, 1.0f / (1.0f + 510.0f)) << "trunc(1/400 * 512) = 1 against trunc(399/400 * 512)";
  ASSERT_EQ(b.size(), 6u);  // 0, 2 and part 1's 3..6
  EXPECT_EQ(b[2].first, 3);
  EXPECT_EQ(b.back().first, 6);
  EXPECT_EQ(vertices(1).size(), 0u);
}

TEST(ModelAssembly, HairGroupsArePrunedAndAMergePast65535VerticesIsRefused) {
  ReferenceCountedPointer<Group> bones(skeleton(true));
  ModelManager::pruneHeadAttachments(bones.get());
  Group* anchor = Group::cast(bones->find(702));
  ASSERT_NE(anchor, nullptr);
  ASSERT_EQ(anchor->getChildCount(), 1);
  EXPECT_EQ(anchor->getChild(0)->getUserID(), 701);

  ReferenceCountedPointer<SkinnedMesh> big0(part(40000, 0, false, false, {})), big1(part(30000, 0, false, false, {}));
  EXPECT_EQ(ModelManager::mergeSkinnedMeshes({big0.get(), big1.get()}, nullptr), nullptr);
  SkinnedMesh* fits = ModelManager::mergeSkinnedMeshes({big0.get()}, nullptr);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->getVertexBuffer()->getVertexCount(), 40000);
  fits->release();
  delete fits;
}
