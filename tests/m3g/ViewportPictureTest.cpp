// A 3D view in part of the screen lands where the turned 2D screen draws the same
// rectangle, on both GL versions: the screen's y runs down from its top, which lies along the
// portrait framebuffer's right side, while GL counts its rows up from the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "M3GSceneHarness.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"

namespace {

using midp::ReferenceCountedPointer;

class TurnedDisplay : public midp::Display {
 public:
  TurnedDisplay() : Display(m3g_scene::kFbW, m3g_scene::kFbH) {
    setCurrent(new midp::Displayable());
    setOrientation(2);
  }
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// A quad larger than the view under a parallel camera: it fills whatever viewport it is given.
ReferenceCountedPointer<midp::World> filledView(int32_t argb) {
  using namespace midp;
  ReferenceCountedPointer<World> world(new World());
  ReferenceCountedPointer<Camera> camera(new Camera());
  camera->setParallel(1.0f, 1.0f, -1.0f, 1.0f);
  world->addChild(camera.get());
  world->setActiveCamera(camera.get());
  ReferenceCountedPointer<Background> background(new Background());
  background->setColorClearEnable(false);
  background->setDepthClearEnable(true);
  world->setBackground(background.get());
  static const int16_t kCorners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  ReferenceCountedPointer<VertexArray> positions(new VertexArray(4, 3, VertexArray::SHORT));
  positions->setShorts(0, 4, kCorners);
  ReferenceCountedPointer<VertexBuffer> vertices(new VertexBuffer());
  vertices->setPositionsRaw(positions.get(), nullptr, 1.0f);
  vertices->setDefaultColor(argb);
  array<int32_t> strips(1);
  strips[0] = 4;
  ReferenceCountedPointer<TriangleStripArray> strip(new TriangleStripArray(0, strips));
  ReferenceCountedPointer<Appearance> appearance(new Appearance());
  ReferenceCountedPointer<Mesh> mesh(new Mesh(vertices.get(), strip.get(), appearance.get()));
  world->addChild(mesh.get());
  return world;
}

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool operator==(const Box&) const = default;
};

// The framebuffer pixels brighter than the black they were cleared to.
Box lit(const host::gl::FrameImage& f) {
  Box b;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = &f.rgba[(static_cast<size_t>(y) * f.width + x) * 4];
      if (p[0] + p[1] + p[2] < 3 * 64) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  return b;
}

std::string str(const Box& b) {
  return std::to_string(b.left) + "," + std::to_string(b.top) + " .. " + std::to_string(b.right) + "," +
         std::to_string(b.bottom);
}

}  // namespace

TEST(Graphics3DViewport, APartialViewportLandsWhereThe2DScreenDrawsItsRectangle) {
  // Screen rectangles (the screen is 96 x 64) placed off every axis of symmetry.
  const int32_t rects[][4] = {{10, 6, 30, 20}, {50, 30, 40, 30}, {0, 0, 20, 12}};
  for (int version : {1, 2}) {
    m3g_scene::HeadlessTarget t(version, m3g_scene::kFbW, m3g_scene::kFbH, new TurnedDisplay());
    ASSERT_TRUE(t.ok()) << "ES " << version;
    ReferenceCountedPointer<midp::World> world = filledView(static_cast<int32_t>(0xFF30E060u));
    for (const auto& r : rects) {
      const std::string name = "ES " + std::to_string(version) + " rectangle " + std::to_string(r[0]) + "," +
                               std::to_string(r[1]) + " " + std::to_string(r[2]) + "x" + std::to_string(r[3]);
      auto clear = [&] {
        t.graphics->setClip(0, 0, m3g_scene::kFbH, m3g_scene::kFbW);
        t.graphics->setColor(0x000000);
        t.graphics->fillRect(0, 0, m3g_scene::kFbH, m3g_scene::kFbW);
      };
      clear();
      t.graphics->setColor(0x30E060);
      t.graphics->fillRect(r[0], r[1], r[2], r[3]);
      const Box flat = lit(t.present());

      clear();
      midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
      g3d->bindTarget(t.graphics.get());
      g3d->setViewport(r[0], r[1], r[2], r[3]);
      g3d->render(world.get());
      g3d->releaseTarget();
      const Box view = lit(t.present());

      ASSERT_GE(flat.right, 0) << name << ": the 2D rectangle is drawn";
      EXPECT_EQ((flat.right - flat.left + 1) * (flat.bottom - flat.top + 1), r[2] * r[3]) << name;
      EXPECT_EQ(view, flat) << name << ": 3D " << str(view) << ", 2D " << str(flat);
    }
  }
}
