// The screen quad overlay: its scene, and what one render hands to the 3D back-end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetTestGraphics.h"
#include "game/assets/QuadOverlay.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "runtime/Graphics.h"

using namespace midp;

namespace {

// What the renderer saw. The starting values differ from those the render test expects, so a quad
// that is never drawn fails the checks on colour, depth test and index count.
struct QuadRecord {
  std::vector<std::string> calls;
  int32_t color = 0;
  int32_t blending = 0;
  bool depthTest = true;
  int32_t indices = 0;
};
// The renderer factory is a plain function with no room for a test's own data, so the record is
// reached through this global. It must point at a live record whenever a recording renderer is
// called.
QuadRecord* gQuadRecord = nullptr;

// Draws nothing: it writes the calls to the record in order, so the test can compare the whole
// sequence. Transforms and skinned draws leave no entry.
class QuadRecordingRenderer : public Renderer {
 public:
  void setCamera(const Transform*, const Transform*) override { gQuadRecord->calls.push_back("camera"); }
  void pushTransform(const Transform*) override {}
  void popTransform() override {}
  void setViewport(int32_t x, int32_t y, int32_t w, int32_t h) override {
    gQuadRecord->calls.push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " +
                                 std::to_string(w) + " " + std::to_string(h));
  }
  // A null background counts as "something", because in M3G clearing without a background clears
  // both colour and depth. Only a background with both clears switched off gives "nothing".
  void clear(Background* b) override {
    gQuadRecord->calls.push_back(
        std::string("clear ") +
        (b && !b->isColorClearEnabled() && !b->isDepthClearEnabled() ? "nothing" : "something"));
  }
  void bindTarget(int32_t, int32_t) override { gQuadRecord->calls.push_back("bind"); }
  void releaseTarget() override { gQuadRecord->calls.push_back("release"); }
  // The state is copied at the moment of the draw, so the test can still check it after the
  // overlay is gone. A second quad would overwrite these values but add another "quad" entry.
  void render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float) override {
    gQuadRecord->calls.push_back("quad");
    gQuadRecord->color = vertices->getDefaultColor();
    gQuadRecord->blending = appearance->getCompositingMode()->getBlending();
    gQuadRecord->depthTest = appearance->getCompositingMode()->isDepthTestEnabled();
    gQuadRecord->indices = indices->getIndexCount();
  }
  void renderSkinned(VertexBuffer*, VertexArray*, VertexArray*, const array<Transform*>&, IndexBuffer*,
                     Appearance*, float) override {}
};

Renderer* quadRecordingRenderer(Graphics*) { return new QuadRecordingRenderer(); }

TEST(QuadOverlayTest, BuildsOneQuadUnderAParallelCamera) {
  QuadOverlay overlay;
  EXPECT_EQ(overlay.getViewportWidth(), 0);
  EXPECT_EQ(overlay.getViewportHeight(), 0);
  EXPECT_EQ(overlay.getBlending(), CompositingMode::REPLACE);
  World* world = overlay.getWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_NE(world->getActiveCamera(), nullptr);
  ASSERT_NE(world->getBackground(), nullptr);
  EXPECT_FALSE(world->getBackground()->isColorClearEnabled());
  EXPECT_FALSE(world->getBackground()->isDepthClearEnabled());
  Mesh* quad = nullptr;
  // The world may hold other children, such as the camera, so the mesh is found by its type rather
  // than by its index.
  for (int32_t i = 0; i < world->getChildCount(); ++i) {
    if (auto* mesh = dynamic_cast<Mesh*>(world->getChild(i))) quad = mesh;
  }
  ASSERT_NE(quad, nullptr);
  VertexArray* positions = quad->getVertexBuffer()->getPositionsRaw(nullptr);
  ASSERT_NE(positions, nullptr);
  int16_t corners[12] = {};
  positions->getShorts(0, 4, corners);
  const int16_t expected[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  EXPECT_TRUE(std::equal(corners, corners + 12, expected));
  // Without a colour array the default colour covers the whole quad, and that is the value the
  // recording renderer reads.
  EXPECT_EQ(quad->getVertexBuffer()->getColors(), nullptr);
}

TEST(QuadOverlayTest, RendersOverTheFrameWithItsColourAndBlending) {
  QuadRecord record;
  gQuadRecord = &record;
  // The factory and the record are in place before the overlay is made, so whichever step first
  // creates the renderer gets the recording one.
  Graphics3D::setRendererFactory(&quadRecordingRenderer);
  ReferenceCountedPointer<Graphics> target(new assettest::NullGraphics());
  // The portrait size supplies the 320 from which the expected viewport is worked out.
  ScreenAdapter::create(320, 480);
  {
    QuadOverlay overlay;
    // Given in landscape terms: x 10 becomes the framebuffer's y, and the 300 by 200 size arrives
    // as 200 by 300.
    overlay.setViewport(10, 20, 300, 200);
    overlay.setBlending(CompositingMode::ALPHA);
    overlay.setColor(0x50FFFFFF);
    overlay.render(target.get());
  }
  // The overlay's block has closed by now. The factory is reset before the record pointer is
  // cleared, so no new recording renderer can be made without a record.
  Graphics3D::setRendererFactory(nullptr);
  gQuadRecord = nullptr;
  // The landscape rectangle lies across the portrait framebuffer, its top edge along the
  // framebuffer's right side (320 - 20 - 200 = 100); nothing is cleared.
  const std::vector<std::string> expected = {"viewport 100 10 200 300", "camera", "clear nothing", "quad",
                                             "release"};
  // How often and when the target is bound is left out of the comparison; the order of the other
  // calls must match exactly.
  std::vector<std::string> calls = record.calls;
  calls.erase(std::remove(calls.begin(), calls.end(), "bind"), calls.end());
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(static_cast<uint32_t>(record.color), 0x50FFFFFFu);
  EXPECT_EQ(record.blending, CompositingMode::ALPHA);
  EXPECT_FALSE(record.depthTest);
  EXPECT_EQ(record.indices, 6);  // the strip of four as two triangles
  EXPECT_EQ(Graphics3D::getInstance()->getTarget(), nullptr);
}

}  // namespace
