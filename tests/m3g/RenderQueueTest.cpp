// Graphics3D's render queue, shown through a renderer that records what it is asked to
// draw: the order of one pass, what the queue leaves out, the drawing order of a small
// scene, a strict weak ordering over any mix of items, and no allocation once warm.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "support/NullGraphics.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/RenderQueue.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                          void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace renderqueuetest {

using namespace midp;
template <class T>
using Ptr = ReferenceCountedPointer<T>;

enum class Call { BindTarget, ReleaseTarget, Viewport, Camera, Clear, Push, Pop, Render, RenderSkinned };

struct Event {
  Call call;
  int32_t a = 0, b = 0, c = 0, d = 0;
  const void* object = nullptr;  // appearance of a draw, background of a clear
  const void* vertices = nullptr;
  float matrix[16] = {};
  int32_t bones = 0;
  float alpha = 0;
};

class RecordingRenderer : public Renderer {
 public:
  RecordingRenderer() { events.reserve(1024); }
  void setCamera(const Transform* projection, const Transform*) override {
    Event e{Call::Camera};
    projection->get(e.matrix);
    add(e);
  }
  void pushTransform(const Transform* t) override {
    Event e{Call::Push};
    if (t) t->get(e.matrix);
    add(e);
  }
  void popTransform() override { add(Event{Call::Pop}); }
  void setViewport(int32_t x, int32_t y, int32_t w, int32_t h) override { add(Event{Call::Viewport, x, y, w, h}); }
  void clear(Background* background) override {
    Event e{Call::Clear};
    e.object = background;
    add(e);
  }
  void bindTarget(int32_t w, int32_t h) override { add(Event{Call::BindTarget, w, h}); }
  void releaseTarget() override { add(Event{Call::ReleaseTarget}); }
  void render(VertexBuffer* vb, IndexBuffer*, Appearance* app, float alpha) override {
    Event e{Call::Render};
    e.object = app;
    e.vertices = vb;
    e.alpha = alpha;
    add(e);
  }
  void renderSkinned(VertexBuffer* vb, VertexArray* indices, VertexArray* weights, const array<Transform*>& bones,
                     IndexBuffer*, Appearance* app, float alpha) override {
    Event e{Call::RenderSkinned};
    e.object = app;
    e.vertices = vb;
    e.alpha = alpha;
    e.bones = (indices && weights) ? bones.length : -1;
    add(e);
  }

  std::vector<Call> calls() const {
    std::vector<Call> c;
    for (const Event& e : events) c.push_back(e.call);
    return c;
  }
  std::vector<const void*> drawnAppearances() const {
    std::vector<const void*> a;
    for (const Event& e : events)
      if (e.call == Call::Render || e.call == Call::RenderSkinned) a.push_back(e.object);
    return a;
  }
  // The model matrix of the draw of an appearance.
  const Event* pushBefore(const void* appearance) const {
    for (size_t i = 1; i < events.size(); ++i)
      if ((events[i].call == Call::Render || events[i].call == Call::RenderSkinned) && events[i].object == appearance)
        return &events[i - 1];
    return nullptr;
  }

  std::vector<Event> events;

 private:
  void add(const Event& e) {
    if (events.size() < events.capacity()) events.push_back(e);  // never grows while counting
  }
};

std::atomic<int> gRenderersMade{0};
Renderer* makeRecordingRenderer(Graphics*) {
  ++gRenderersMade;
  return new RecordingRenderer();
}

// A 2D target that draws nothing and counts how often it must set its state up again.
class CountingGraphics : public testsupport::NullGraphics {
 public:
  void invalidateState() override { ++invalidations; }
  int invalidations = 0;
};

Ptr<VertexBuffer> quadVertices() {
  Ptr<VertexBuffer> vb = new VertexBuffer();
  Ptr<VertexArray> pos = new VertexArray(4, 3, VertexArray::SHORT);
  const int16_t p[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  pos->setShorts(0, 4, p);
  vb->setPositionsRaw(pos, nullptr, 1.0f);
  return vb;
}

Ptr<IndexBuffer> quadStrip() {
  array<int32_t> lengths(1);
  lengths[0] = 4;
  Ptr<TriangleStripArray> s = new TriangleStripArray();
  s->setFirstIndex(0);
  s->setStripLengths(lengths);
  return Ptr<IndexBuffer>(s.get());
}

Ptr<Appearance> appearance(int32_t layer, int32_t blending, Texture2D* texture = nullptr) {
  Ptr<Appearance> a = new Appearance();
  a->setLayer(layer);
  if (blending != CompositingMode::REPLACE) {
    Ptr<CompositingMode> cm = new CompositingMode();
    cm->setBlending(blending);
    a->setCompositingMode(cm);
  }
  a->setTexture(0, texture);
  return a;
}

Ptr<Mesh> mesh(VertexBuffer* vb, IndexBuffer* ib, Appearance* app) { return new Mesh(vb, ib, app); }

// Opaque, blended, skinned and layered meshes, plus what the queue must leave out.
struct SmallScene {
  Ptr<World> world;
  Ptr<Camera> camera;
  Ptr<Texture2D> texA, texB, texC;
  Ptr<Appearance> opaque, blended, layer1, layerMinus, skinApp, boneApp, hiddenApp, scopedApp;
  Ptr<SkinnedMesh> skinned;
  Ptr<Mesh> boneMesh, scopedMesh;
  Ptr<Group> hidden, bone;

  SmallScene() {
    Ptr<VertexBuffer> vb = quadVertices();
    Ptr<IndexBuffer> ib = quadStrip();
    texA = new Texture2D();
    texB = new Texture2D();
    texC = new Texture2D();
    opaque = appearance(0, CompositingMode::REPLACE, texA);
    blended = appearance(0, CompositingMode::ALPHA);
    layer1 = appearance(1, CompositingMode::REPLACE);
    layerMinus = appearance(-1, CompositingMode::ALPHA_ADD);
    skinApp = appearance(0, CompositingMode::REPLACE, texB);
    boneApp = appearance(0, CompositingMode::REPLACE, texC);
    hiddenApp = appearance(0, CompositingMode::REPLACE);
    scopedApp = appearance(0, CompositingMode::REPLACE);

    world = new World();
    camera = new Camera();
    camera->setPerspective(60, 1.5f, 1, 100);
    camera->setTranslation(0, 0, 10);
    camera->setScope(1);
    world->addChild(camera);
    world->setActiveCamera(camera);

    // Blended first and layered last in the tree, so the order comes from the sort.
    world->addChild(mesh(vb, ib, blended));
    world->addChild(mesh(vb, ib, layer1));
    world->addChild(mesh(vb, ib, layerMinus));
    world->addChild(mesh(vb, ib, opaque));

    Ptr<Group> skeleton = new Group();
    skeleton->setTranslation(0, 1, 0);
    bone = new Group();
    bone->setTranslation(0, 0, 2);
    skeleton->addChild(bone);
    boneMesh = mesh(vb, ib, boneApp);
    boneMesh->setTranslation(1, 0, 0);
    bone->addChild(boneMesh);
    skinned = new SkinnedMesh();
    skinned->setVertexBuffer(vb);
    skinned->setSubmeshCount(2);
    skinned->setIndexBuffer(0, ib);
    skinned->setAppearance(0, skinApp);
    skinned->setIndexBuffer(1, ib);  // no appearance: no item
    skinned->setSkeleton(skeleton);
    skinned->addTransform(bone, 1, 0, 4);
    skinned->setTranslation(10, 0, 0);
    world->addChild(skinned);

    hidden = new Group();
    hidden->setRenderingEnable(false);
    hidden->addChild(mesh(vb, ib, hiddenApp));
    world->addChild(hidden);

    scopedMesh = mesh(vb, ib, scopedApp);
    scopedMesh->setScope(2);  // shares no bit with the camera's scope
    world->addChild(scopedMesh);
  }
};

class RenderQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Graphics3D::setRendererFactory(&makeRecordingRenderer);
    if (!ScreenAdapter::getInstance()) ScreenAdapter::create(320, 480);
    g3d = new Graphics3DImpl();
    target = new CountingGraphics();
    // The target's renderer, made on the first binding and kept by the context.
    g3d->bindTarget(target);
    rec = static_cast<RecordingRenderer*>(g3d->getRenderer());
    g3d->releaseTarget();
    ASSERT_NE(rec, nullptr);
    rec->events.clear();
    target->invalidations = 0;
  }
  void TearDown() override { Graphics3D::setRendererFactory(nullptr); }
  void pass(World* world) {
    g3d->bindTarget(target);
    g3d->setViewport(0, 0, 480, 320);
    g3d->render(world);
    g3d->releaseTarget();
  }

  Ptr<Graphics3DImpl> g3d;
  Ptr<CountingGraphics> target;
  RecordingRenderer* rec = nullptr;
};

TEST_F(RenderQueueTest, OnePassReachesTheRendererInOrder) {
  SmallScene scene;
  const int before = gRenderersMade;
  g3d->bindTarget(target);
  RecordingRenderer* r = rec;
  EXPECT_EQ(g3d->getRenderer(), rec);
  g3d->setViewport(0, 0, 480, 320);
  g3d->render(scene.world);
  g3d->releaseTarget();

  const std::vector<Call> calls = r->calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], Call::BindTarget);
  EXPECT_EQ(r->events[0].a, ScreenAdapter::getInstance()->getScreenHeight());
  EXPECT_EQ(r->events[0].b, ScreenAdapter::getInstance()->getScreenWidth());
  EXPECT_EQ(calls[1], Call::Viewport);
  EXPECT_EQ((std::vector<int32_t>{r->events[1].a, r->events[1].b, r->events[1].c, r->events[1].d}),
            (std::vector<int32_t>{0, 0, 320, 480}));
  EXPECT_EQ(calls[2], Call::Camera);
  EXPECT_FLOAT_EQ(r->events[2].matrix[14], -1.0f);  // a perspective projection
  EXPECT_EQ(calls[3], Call::Clear);
  EXPECT_EQ(calls.back(), Call::ReleaseTarget);
  for (size_t i = 4; i + 1 < calls.size(); i += 3) {
    EXPECT_EQ(calls[i], Call::Push);
    EXPECT_TRUE(calls[i + 1] == Call::Render || calls[i + 1] == Call::RenderSkinned);
    EXPECT_EQ(calls[i + 2], Call::Pop);
  }
  EXPECT_EQ(target->invalidations, 1);

  // The same target again: the same renderer.
  g3d->bindTarget(target);
  EXPECT_EQ(g3d->getRenderer(), r);
  g3d->releaseTarget();
  EXPECT_EQ(gRenderersMade - before, 0);
}

TEST_F(RenderQueueTest, SmallSceneDrawsInLayerBlendingAndStateOrder) {
  SmallScene scene;
  pass(scene.world);
  RecordingRenderer* r = rec;

  // Layer -1; then layer 0's opaque items by texture 0, textures in the order the tree
  // meets them (the mesh on the bone comes with the skeleton, before its skinned mesh);
  // then layer 0 blended; then layer 1. Hidden, out-of-scope and appearance-less
  // submeshes are not drawn.
  const std::vector<const void*> expected = {scene.layerMinus.get(), scene.opaque.get(),  scene.boneApp.get(),
                                             scene.skinApp.get(),    scene.blended.get(), scene.layer1.get()};
  EXPECT_EQ(r->drawnAppearances(), expected);

  // The skinned mesh goes to the skinned draw with its bone data (skeleton and one bone).
  size_t skinnedDraws = 0;
  for (const Event& e : r->events) {
    if (e.call != Call::RenderSkinned) continue;
    ++skinnedDraws;
    EXPECT_EQ(e.object, scene.skinApp.get());
    EXPECT_EQ(e.bones, 2);
  }
  EXPECT_EQ(skinnedDraws, 1u);

  // The mesh hanging from the bone: mesh (10, 0, 0), skeleton (0, 1, 0), bone (0, 0, 2),
  // its own (1, 0, 0).
  const Event* push = r->pushBefore(scene.boneApp.get());
  ASSERT_NE(push, nullptr);
  EXPECT_FLOAT_EQ(push->matrix[3], 11.0f);
  EXPECT_FLOAT_EQ(push->matrix[7], 1.0f);
  EXPECT_FLOAT_EQ(push->matrix[11], 2.0f);
}

TEST_F(RenderQueueTest, WhatIsLeftOutAndWhen) {
  SmallScene scene;
  // Without a camera every scope is accepted.
  g3d->bindTarget(target);
  g3d->setCamera(nullptr, nullptr);
  g3d->renderNode(scene.world, nullptr);
  auto drawn = rec->drawnAppearances();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), scene.scopedApp.get()), drawn.end());
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), scene.hiddenApp.get()), drawn.end());
  g3d->releaseTarget();

  // A world without an active camera, or whose camera is elsewhere, draws and clears nothing.
  rec->events.clear();
  scene.world->setActiveCamera(nullptr);
  pass(scene.world);
  Ptr<Camera> stray = new Camera();
  scene.world->setActiveCamera(stray);
  pass(scene.world);
  for (const Event& e : rec->events) {
    EXPECT_NE(e.call, Call::Clear);
    EXPECT_NE(e.call, Call::Render);
    EXPECT_NE(e.call, Call::RenderSkinned);
  }

  // An empty viewport suppresses the clear.
  rec->events.clear();
  g3d->bindTarget(target);
  g3d->setViewport(0, 0, 0, 320);
  g3d->clear(nullptr);
  g3d->releaseTarget();
  for (const Event& e : rec->events) EXPECT_NE(e.call, Call::Clear);
}

TEST_F(RenderQueueTest, ItemOrderIsAStrictWeakOrdering) {
  // Every combination of layer, blending, skinning, texture and vertex buffer.
  Ptr<IndexBuffer> ib = quadStrip();
  Ptr<VertexBuffer> vbs[2] = {quadVertices(), quadVertices()};
  Ptr<Texture2D> textures[2] = {new Texture2D(), new Texture2D()};
  std::vector<Ptr<Mesh>> meshes;
  std::vector<RenderItem> items;
  Ptr<Transform> identity = new Transform();
  for (int32_t layer : {0, 1})
    for (int32_t blending : {CompositingMode::REPLACE, CompositingMode::ALPHA, CompositingMode::ALPHA_ADD})
      for (bool skinned : {false, true})
        for (auto& texture : textures)
          for (auto& vb : vbs) {
            Ptr<Mesh> m = skinned ? static_cast<Mesh*>(new SkinnedMesh()) : new Mesh();
            m->setVertexBuffer(vb);
            m->setSubmeshCount(1);
            m->setIndexBuffer(0, ib);
            m->setAppearance(0, appearance(layer, blending, texture));
            meshes.push_back(m);
            items.emplace_back(m.get(), 0, identity.get(), skinned);
          }
  ASSERT_EQ(items.size(), 48u);
  auto equivalent = [](const RenderItem& a, const RenderItem& b) { return !(a < b) && !(b < a); };
  int violations = 0;
  for (const RenderItem& a : items) {
    violations += a < a;
    for (const RenderItem& b : items) {
      violations += (a < b) && (b < a);
      for (const RenderItem& c : items) {
        violations += (a < b) && (b < c) && !(a < c);
        violations += equivalent(a, b) && equivalent(b, c) && !equivalent(a, c);
      }
    }
  }
  EXPECT_EQ(violations, 0);

  // The mix that forms a cycle under separate skinned and unskinned rules: two skinned
  // items on different vertex buffers, one blended, one opaque, and an opaque unskinned
  // item. Opaque before blended wins for all three, whichever buffer sorts first.
  auto pick = [&](int32_t blending, bool skinned, int vb) -> const RenderItem& {
    for (const RenderItem& i : items)
      if (i.layer == 0 && i.blending == blending && i.skinned == skinned && i.vertexBuffer == vbs[vb].get() &&
          i.appearance->getTexture(0) == textures[0].get())
        return i;
    return items.front();
  };
  const RenderItem& s1 = pick(CompositingMode::ALPHA, true, 0);
  const RenderItem& s2 = pick(CompositingMode::REPLACE, true, 1);
  const RenderItem& u = pick(CompositingMode::REPLACE, false, 0);
  EXPECT_TRUE(s2 < s1);
  EXPECT_TRUE(u < s1);
  // Equal keys apart from the buffers: by vertex buffer.
  const RenderItem& u0 = pick(CompositingMode::REPLACE, false, 0);
  const RenderItem& u1 = pick(CompositingMode::REPLACE, false, 1);
  EXPECT_EQ(u0 < u1, vbs[0].get() < vbs[1].get());
}

// Two textured meshes whose textures swap places between runs: the mesh met first in the
// tree draws first either way, wherever the textures lie in memory, and items sharing a
// texture still draw one after another.
TEST_F(RenderQueueTest, TheOrderFollowsTheTreeNotWhereObjectsLieInMemory) {
  Ptr<IndexBuffer> ib = quadStrip();
  Ptr<VertexBuffer> vb = quadVertices();
  Ptr<Texture2D> textures[2] = {new Texture2D(), new Texture2D()};
  for (int first : {0, 1}) {
    Ptr<Appearance> a = appearance(0, CompositingMode::REPLACE, textures[first]);
    Ptr<Appearance> b = appearance(0, CompositingMode::REPLACE, textures[1 - first]);
    Ptr<Appearance> a2 = appearance(0, CompositingMode::REPLACE, textures[first]);
    Ptr<Group> root = new Group();
    root->addChild(mesh(vb, ib, a));
    root->addChild(mesh(vb, ib, b));
    root->addChild(mesh(vb, ib, a2));
    RenderQueue queue;
    queue.collect(root, nullptr, -1);
    queue.sort();
    ASSERT_EQ(queue.size(), 3) << "texture " << first << " first";
    EXPECT_EQ(queue.item(0).appearance, a.get()) << "texture " << first << " first";
    EXPECT_EQ(queue.item(1).appearance, a2.get()) << "texture " << first << " first";
    EXPECT_EQ(queue.item(2).appearance, b.get()) << "texture " << first << " first";
  }
}

TEST_F(RenderQueueTest, CollectingAWarmSceneAllocatesNothing) {
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "allocation hooks need the sanitizer build";
  static std::atomic<bool> counting{false};
  static std::atomic<int> allocations{0};
  static bool installed = false;
  if (!installed) {
    __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, size_t) {
          if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
        },
        [](const volatile void*) {});
    installed = true;
  }
  SmallScene scene;
  pass(scene.world);  // warm: queue, pool, palettes, bone arrays, renderer
  pass(scene.world);
  RecordingRenderer* r = rec;
  const int32_t pool = g3d->getRenderQueue().poolSize();

  allocations = 0;
  counting = true;
  for (int frame = 0; frame < 20; ++frame) {
    r->events.clear();
    scene.bone->setOrientation(static_cast<float>(frame), 0, 0, 1);
    pass(scene.world);
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(g3d->getRenderQueue().poolSize(), pool);
  EXPECT_EQ(r->drawnAppearances().size(), 6u);  // the frames did draw
}

}  // namespace renderqueuetest
