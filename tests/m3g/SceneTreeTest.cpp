/*
 * Builds small scene graphs by hand and checks how the nodes link, count references, search, copy
 * themselves and turn their transforms into one another's space. Each test makes its own nodes, so
 * no state passes between tests, though the class descriptors outlive them. Within a test the
 * order matters: later checks reuse the tree, user IDs and reference counts left by earlier steps.
 * Matrices are compared row by row, with the translation in elements 3, 7 and 11.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "M3GTestUtil.h"
#include "m3g/Animation.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "runtime/String.h"

using namespace midp;
using m3gtest::arrayOf;
using m3gtest::expectMatrix;
using m3gtest::make;

namespace {

// The text is returned as a std::string, built before name and c are destroyed, so a caller can
// compare it after both references are gone.
std::string className(Object* o) {
  ReferenceCountedPointer<Class> c(o->getClass());
  ReferenceCountedPointer<String> name(c->getName());
  return name->toUtf8();
}

}  // namespace

TEST(Group, AddRemoveAndChildOrder) {
  auto g = make<Group>();
  EXPECT_EQ(g->getChildCount(), 0);
  // An index past the end answers null, even on an empty group.
  EXPECT_EQ(g->getChild(0), nullptr);
  auto a = make<Group>();
  auto b = make<Mesh>();
  g->addChild(a);
  g->addChild(b);
  EXPECT_EQ(g->getChildCount(), 2);
  EXPECT_EQ(g->getChild(1), b.get());
  EXPECT_EQ(a->getParent(), g.get());
  EXPECT_EQ(a->getRefCount(), 2);  // the test and the group

  g->removeChild(a);
  EXPECT_EQ(g->getChildCount(), 1);
  EXPECT_EQ(a->getParent(), nullptr);
  EXPECT_EQ(a->getRefCount(), 1);

  // Removing a node that another group lists clears its link; that group still lists it.
  auto other = make<Group>();
  // b leaves g first, so that the second g->removeChild(b) runs while other is the group that
  // lists it.
  g->removeChild(b);
  other->addChild(b);
  g->removeChild(b);
  EXPECT_EQ(b->getParent(), nullptr);
  EXPECT_EQ(other->getChildCount(), 1);

  // A group cannot become its own descendant.
  a->addChild(g);
  // g now sits under a, so this call would close a loop. It must be refused without a trace: g
  // lost both its children above, and its count stays 0.
  g->addChild(a);
  EXPECT_EQ(g->getChildCount(), 0);
  a->removeChild(g);

  // Destroying a group frees its children's parent links.
  auto child = make<Group>();
  {
    // The local pointer is the one reference to this group, so the closing brace destroys it. The
    // child lives on through the test's own reference, and its count falls from 2 back to 1.
    auto parent = make<Group>();
    parent->addChild(child);
  }
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(child->getRefCount(), 1);
}

TEST(Group, FindByUserIdSearchesTracksThenChildrenLastFirst) {
  auto root = make<Group>();
  auto first = make<Group>();
  auto second = make<Group>();
  auto deep = make<Mesh>();
  root->addChild(first);
  root->addChild(second);
  first->addChild(deep);
  first->setUserID(5);
  second->setUserID(5);
  deep->setUserID(9);
  EXPECT_EQ(root->find(5), second.get());  // last child first
  // second has no match, so the search goes on into first and finds the grandchild there.
  EXPECT_EQ(root->find(9), deep.get());
  EXPECT_EQ(root->find(42), nullptr);
  root->setUserID(9);
  EXPECT_EQ(root->find(9), root.get());  // own match wins

  // Tracks are searched before children.
  auto seq = make<KeyframeSequence>();
  seq->setUserID(5);
  auto track = make<AnimationTrack>(seq.get(), AnimationTrack::ALPHA);
  root->addAnimationTrack(track);
  // The track has no matching ID of its own. The search goes through it to its sequence, and that
  // hit beats second, which also carries 5.
  EXPECT_EQ(root->find(5), seq.get());

  // References come out with tracks first and then children in the order they were added, the
  // reverse of the order in which find visits children. The result is the full number, whatever
  // the array holds, so a caller can use it to size the array.
  array<ReferenceCountedPointer<Object3D>> refs(3);
  EXPECT_EQ(root->getReferences(refs), 3);
  EXPECT_EQ(refs[0].get(), track.get());
  EXPECT_EQ(refs[1].get(), first.get());
  EXPECT_EQ(refs[2].get(), second.get());
  array<ReferenceCountedPointer<Object3D>> shortRefs(1);
  EXPECT_EQ(root->getReferences(shortRefs), 3);  // written only as far as it holds
  EXPECT_EQ(shortRefs[0].get(), track.get());
}

TEST(Group, DuplicateIsDeepKeepsUserIdsAndSkipsWhatCannotBeCopied) {
  auto root = make<Group>();
  root->setUserID(1);
  // These settings differ from what a new group has, so the copy shows which ones are carried
  // over: alpha 0.5 is, while rendering comes back as true and scope as -1.
  root->setTranslation(1, 2, 3);
  root->setAlphaFactor(0.5f);
  root->setRenderingEnable(false);
  root->setScope(4);
  auto child = make<Group>();
  child->setUserID(2);
  auto leaf = make<Mesh>();
  leaf->setUserID(3);
  auto camera = make<Camera>();  // its class makes no instances
  camera->setUserID(4);
  auto seq = make<KeyframeSequence>();
  auto track = make<AnimationTrack>(seq.get(), AnimationTrack::ALPHA);
  root->addAnimationTrack(track);
  root->addChild(child);
  root->addChild(camera);
  child->addChild(leaf);

  // dupObj keeps the copy alive; dup and dupChild below are plain pointers into it and must not
  // outlive it.
  ReferenceCountedPointer<Object3D> dupObj(root->duplicate());
  Group* dup = Group::cast(dupObj);
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, root.get());
  EXPECT_EQ(dup->getUserID(), 1);
  EXPECT_EQ(dup->getAlphaFactor(), 0.5f);
  EXPECT_TRUE(dup->isRenderingEnabled());  // not copied
  EXPECT_EQ(dup->getScope(), -1);
  float t[3];
  dup->getTranslationRaw(t);
  EXPECT_EQ(t[2], 3);
  EXPECT_EQ(dup->getAnimationTrack(0), track.get());  // tracks are shared
  ASSERT_EQ(dup->getChildCount(), 1);                 // the camera is left out
  Group* dupChild = Group::cast(dup->getChild(0));
  ASSERT_NE(dupChild, nullptr);
  EXPECT_NE(dupChild, child.get());
  EXPECT_EQ(dupChild->getUserID(), 2);
  EXPECT_EQ(dupChild->getParent(), dup);
  ASSERT_EQ(dupChild->getChildCount(), 1);
  EXPECT_NE(dupChild->getChild(0), leaf.get());
  EXPECT_EQ(dupChild->getChild(0)->getUserID(), 3);
  // Copied user IDs make a search in the copy land on the copied leaf, not on the original one.
  EXPECT_EQ(dup->find(3), dupChild->getChild(0));

  // Classes whose descriptor makes no instance answer null.
  EXPECT_EQ(camera->duplicate(), nullptr);
  EXPECT_EQ(make<Background>()->duplicate(), nullptr);
  EXPECT_EQ(make<KeyframeSequence>()->duplicate(), nullptr);

  // A World duplicates as a Group: both report the Group descriptor.
  auto world = make<World>();
  ReferenceCountedPointer<Object3D> w(world->duplicate());
  EXPECT_EQ(w->getType(), Object3D::TYPE_GROUP);
}

TEST(Group, StaticDescriptorSurvivesReferenceCounting) {
  auto g = make<Group>();
  Class* c1 = g->getClass();
  // Each round takes one reference and gives back two, a net loss of five over the loop. An
  // ordinary counted object would be freed by that; the descriptor must answer false every time
  // and still be the one a new World reports.
  for (int i = 0; i < 5; ++i) {
    addReference(c1);
    EXPECT_FALSE(releaseReference(c1));
    EXPECT_FALSE(releaseReference(c1));
  }
  EXPECT_EQ(c1, make<World>()->getClass());
  EXPECT_EQ(className(g), "javax.microedition.m3g.Group");
  // A camera reports the base class's descriptor, so a class name does not always tell the
  // concrete type.
  EXPECT_EQ(className(make<Camera>()), "javax.microedition.m3g.Object3D");
  EXPECT_EQ(className(make<Mesh>()), "javax.microedition.m3g.Mesh");
}

TEST(Node, GetTransformToAlongOneBranch) {
  auto top = make<Group>();
  auto mid = make<Group>();
  auto leaf = make<Group>();
  auto sibling = make<Group>();
  top->addChild(mid);
  mid->addChild(leaf);
  top->addChild(sibling);
  mid->setTranslation(10, 0, 0);
  mid->setScale(2, 2, 2);
  leaf->setTranslation(0, 5, 0);
  leaf->setOrientation(90, 0, 0, 1);

  Transform out;
  // A node's transform to itself is the identity.
  ASSERT_TRUE(leaf->getTransformTo(leaf, &out));
  expectMatrix(out, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // leaf to top: C(mid) × C(leaf) = T(10,0,0) S(2) · T(0,5,0) Rz(90)
  ASSERT_TRUE(leaf->getTransformTo(top, &out));
  // The origin of leaf shows the order: its offset (0, 5, 0) is doubled by mid's scale to (0, 10,
  // 0), then moved by 10 along x to (10, 10, 0).
  expectMatrix(out, {0, -2, 0, 10, 2, 0, 0, 10, 0, 0, 2, 0, 0, 0, 0, 1}, 1e-4f);
  Transform back;
  // Going down the branch needs the inverse of the upward transform, so the product of the two
  // must be the identity.
  ASSERT_TRUE(top->getTransformTo(leaf, &back));
  back.postMultiply(&out);
  expectMatrix(back, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-4f);

  // Siblings are not related: false, out untouched.
  Transform keep;
  keep.postTranslate(7, 7, 7);
  EXPECT_FALSE(sibling->getTransformTo(leaf, &keep));
  expectMatrix(keep, {1, 0, 0, 7, 0, 1, 0, 7, 0, 0, 1, 7, 0, 0, 0, 1}, 0);
  EXPECT_EQ(leaf->getRefCount(), 2);  // the test and mid: the call gave its references back
}

TEST(Node, GetTransformToFromSeveralThreadsAtOnce) {
  auto top = make<Group>();
  auto leaf = make<Group>();
  top->addChild(leaf);
  leaf->setTranslation(1, 2, 3);
  std::atomic<int> wrong{0};
  // The threads share the nodes and the atomic counter, while each has its own output transform.
  // Upwards the translation is (1, 2, 3), downwards its negative, so element 7 is -2.
  auto work = [&]() {
    Transform t;
    for (int i = 0; i < 300; ++i) {
      if (!leaf->getTransformTo(top, &t) || t.getMatrix()[3] != 1 || t.getMatrix()[11] != 3) ++wrong;
      if (!top->getTransformTo(leaf, &t) || t.getMatrix()[7] != -2) ++wrong;
    }
  };
  std::thread a(work), b(work);
  // The test's own thread makes a third caller. Both joins must come before wrong is read and
  // before the nodes go out of scope.
  work();
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Node, CastsAlphaAndVisibility) {
  auto world = make<World>();
  auto mesh = make<Mesh>();
  auto appearance = make<Appearance>();
  EXPECT_EQ(Node::cast(world), world.get());
  EXPECT_EQ(Node::cast(appearance), nullptr);
  EXPECT_EQ(Group::cast(mesh), nullptr);
  EXPECT_EQ(Group::cast(world), world.get());
  EXPECT_EQ(Mesh::cast(mesh), mesh.get());
  EXPECT_EQ(Node::cast(nullptr), nullptr);

  mesh->setAlphaFactor(0.25f);
  // Fixed values are 16.16: 0.25 × 65536 = 16384.
  EXPECT_EQ(mesh->getAlphaFactorFixed(), 16384);
  mesh->setAlphaFactor(2.0f);  // not clamped
  EXPECT_EQ(mesh->getAlphaFactor(), 2.0f);
  // Visibility switches at one half, which is 32768 in 16.16: 32767 hides the mesh and 32768 shows
  // it.
  mesh->updatePropertyFixed(AnimationTrack::VISIBILITY, arrayOf<int32_t>({32767}));
  EXPECT_FALSE(mesh->isRenderingEnabled());
  mesh->updatePropertyFixed(AnimationTrack::VISIBILITY, arrayOf<int32_t>({32768}));
  EXPECT_TRUE(mesh->isRenderingEnabled());
  mesh->updatePropertyFixed(AnimationTrack::ALPHA, arrayOf<int32_t>({123}));
  EXPECT_EQ(mesh->getAlphaFactorFixed(), 123);
}

TEST(World, CameraBackgroundAndFog) {
  auto world = make<World>();
  EXPECT_EQ(world->getActiveCamera(), nullptr);
  auto camera = make<Camera>();
  auto background = make<Background>();
  // The camera is not a child of the world here, so the second reference comes from its being the
  // active camera. Setting null gives it back.
  world->setActiveCamera(camera);
  world->setBackground(background);
  EXPECT_EQ(world->getActiveCamera(), camera.get());
  EXPECT_EQ(camera->getRefCount(), 2);
  world->setActiveCamera(nullptr);
  EXPECT_EQ(camera->getRefCount(), 1);

  Transform p;
  // A new camera is generic with the identity as its projection.
  EXPECT_EQ(camera->getProjection(&p), Camera::GENERIC);
  expectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
  // With a 90° field of view and aspect 1 both focal terms are 1. Near 1 and far 3 give -(3 + 1) /
  // (3 - 1) = -2 and -2 · 3 · 1 / (3 - 1) = -3.
  camera->setPerspective(90, 1, 1, 3);
  EXPECT_EQ(camera->getProjection(&p), Camera::PERSPECTIVE);
  expectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0});
  // Height 2 and aspect 1.5 make the view 3 wide, hence 2/3 and 2/2. The depth of 10 gives -2/10 =
  // -0.2 and an offset of -1.
  camera->setParallel(2, 1.5f, 0, 10);
  EXPECT_EQ(camera->getProjection(&p), Camera::PARALLEL);
  expectMatrix(p, {2.0f / 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.2f, -1, 0, 0, 0, 1});
  Transform generic;
  generic.postScale(3, 3, 3);
  // Switching to a generic matrix keeps the earlier parallel parameters: height 2 and far 10 can
  // still be read, although the matrix returned is now the generic one.
  camera->setGeneric(&generic);
  auto params = arrayOf<float>({0, 0, 0, 0});
  EXPECT_EQ(camera->getProjectionParams(params), Camera::GENERIC);
  EXPECT_EQ(params[0], 2);
  EXPECT_EQ(params[3], 10);
  EXPECT_EQ(camera->getProjection(&p), Camera::GENERIC);
  EXPECT_EQ(p.getMatrix()[0], 3);

  EXPECT_EQ(background->getColor(), 0);
  EXPECT_TRUE(background->isColorClearEnabled());
  EXPECT_TRUE(background->isDepthClearEnabled());
  auto fog = make<Fog>();
  fog->setLinear(5, 50);
  EXPECT_EQ(fog->getMode(), Fog::LINEAR);
  // No density was set, so 1 is the value a new fog starts with, and setLinear leaves it in place.
  EXPECT_EQ(fog->getDensity(), 1.0f);
  EXPECT_EQ(fog->getFarDistance(), 50);
}
