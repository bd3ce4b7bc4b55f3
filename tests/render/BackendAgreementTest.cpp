// One 2D scene drawn through the ES 1.1, ES 2.0 and CoreGraphics back-ends: the three
// pictures must agree pixel by pixel (a pixel of edge slack for rasterisation), and each
// must show a few hand-checked colours. All three are written as PNGs in 2D orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsGLTestScene.h"
#include "host/gl/FrameSink.h"
#include "render/FontIPhone.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGLES1.h"
#include "render/GraphicsGLES2.h"

namespace backend_agreement_test {

using namespace gl2d_test;

// The 2D space (orientation 2 turns the 64 x 96 frame to 96 x 64).
constexpr int kW2d = kH, kH2d = kW;
// Largest per-channel difference taken as the same colour.
constexpr int kTolerance = 12;

// A picture in 2D coordinates, top row first, straight (opaque) RGBA.
struct Picture {
  int width = kW2d, height = kH2d;
  std::vector<Rgba> px = std::vector<Rgba>(size_t(kW2d) * kH2d, Rgba{0, 0, 0, 0});
  Rgba& operator()(int x, int y) { return px[size_t(y) * width + x]; }
  const Rgba& operator()(int x, int y) const { return px[size_t(y) * width + x]; }
};

bool sameColour(const Rgba& a, const Rgba& b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance && std::abs(a.b - b.b) <= kTolerance;
}

// The scene: every back-end gets the same calls but one. The GL back-ends' fillArc takes
// (x, y) as the ellipse's centre, CoreGraphics as its box's top-left corner, so the arc
// calls say the same ellipse in each convention (arcAtCentre for GL). The clipped
// rectangle comes last: CoreGraphics' setClip narrows the clip and never widens it again.
void drawAgreementScene(midp::Graphics* g, ImageIPhone* image, bool arcAtCentre) {
  g->invalidateState();
  g->setColor(0x000000);
  g->fillRect(0, 0, kW2d, kH2d);
  g->setClip(0, 0, kW2d, kH2d);
  g->fillRect(0, 0, kW2d, kH2d);
  g->setColor(0xFF0000);
  g->fillRect(4, 4, 24, 14);  // filled
  g->setColor(0x00FF00);
  g->drawRect(34, 4, 14, 14);  // stroked
  g->setColor(0xFFFFFF);
  g->drawLine(54, 6, 90, 6);  // horizontal
  g->drawLine(56, 10, 56, 24);  // vertical
  g->setColor(0x0000FF);  // a full disc, box (62, 30, 24, 24), centre (74, 42)
  if (arcAtCentre)
    g->fillArc(74, 42, 24, 24, 0, 360);
  else
    g->fillArc(62, 30, 24, 24, 0, 360);
  g->setColor(0xFFFF00);  // a quarter, box (4, 40, 20, 20), centre (14, 50)
  if (arcAtCentre)
    g->fillArc(14, 50, 20, 20, 0, 90);
  else
    g->fillArc(4, 40, 20, 20, 0, 90);
  // Image regions with transform 0: the whole 4 x 4 image and its right half.
  g->drawRegion(image, 0, 0, 4, 4, 0, 8, 24, 0);
  g->drawRegion(image, 2, 0, 2, 4, 0, 20, 24, 0);
  // A translucent white overlay over part of the red rectangle.
  g->setColorRGBA(255, 255, 255, 128);
  g->fillRect(16, 8, 16, 6);
  // Clipped: only the 6 x 6 square at (36, 30) of this rectangle shows.
  g->setClip(36, 30, 6, 6);
  g->setColor(0xFF00FF);
  g->fillRect(30, 24, 20, 20);
}

void writePicture(const Picture& p, const std::string& name) {
  host::gl::FrameImage out;
  out.width = p.width;
  out.height = p.height;
  for (const Rgba& c : p.px) out.rgba.insert(out.rgba.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
  const auto path = std::filesystem::absolute(name);
  ASSERT_TRUE(host::gl::writePng(out, path.string()));
  std::cout << "picture written to " << path.string() << "\n";
}

using Scene = std::function<void(midp::Graphics*, ImageIPhone*)>;

// Draws the scene on a real headless context of that GL version and reads it back turned
// into 2D coordinates (gl2d_test::at undoes the quarter turn). The screen adapter is made for
// a screen of that scale factor.
void renderGL(int version, Picture& out, const Scene& scene, float screenScale = 1.0f) {
  auto context = host::gl::Context::create(version);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device;
  if (version == 1)
    device.reset(GLES1Device::create());
  else
    device.reset(GLES2Device::create());
  midp::registerTextureDeleteDevice(device.get());
  makeLayer(*context, *device);
  midp::ScreenAdapter::setMainScreen(screenScale, 0);
  midp::ScreenAdapter::create(kW, kH);
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  {
    TurnedDisplay display;
    ReferenceCountedPointer<midp::GraphicsGL> g;
    if (version == 1)
      g = midp::GraphicsGLES1::create(display.get(), static_cast<GLES1Device*>(device.get()));
    else
      g = midp::GraphicsGLES2::create(display.get(), static_cast<GLES2Device*>(device.get()));
    ASSERT_TRUE(g);
    auto image = twoColourImage();
    scene(g.get(), image.get());
    EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
    ASSERT_TRUE(context->presentRenderbuffer());
    const auto& frame = context->frameSink().lastFrame();
    ASSERT_EQ(frame.width, kW);
    ASSERT_EQ(frame.height, kH);
    for (int y = 0; y < kH2d; ++y)
      for (int x = 0; x < kW2d; ++x) out(x, y) = at(frame, x, y);
  }
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

// Draws the scene into a native image and reads it back (top row first, un-premultiplied).
void renderCG(Picture& out) {
  ReferenceCountedPointer<ImageIPhone> canvas(new ImageIPhone(kW2d, kH2d));
  auto image = twoColourImage();
  {
    std::unique_ptr<midp::GraphicsCG> g(midp::GraphicsCG::create(canvas.get()));
    drawAgreementScene(g.get(), image.get(), false);
  }
  for (int y = 0; y < kH2d; ++y)
    for (int x = 0; x < kW2d; ++x) {
      int32_t v = 0;
      canvas->getRGBRaw(&v, 0, 1, x, kH2d - 1 - y, 1, 1);
      const uint32_t p = uint32_t(v);
      const int a = int(p >> 24);
      auto straight = [&](int shift) {
        const int c = int((p >> shift) & 255);
        return a ? std::min(255, (c * 255 + a / 2) / a) : 0;
      };
      out(x, y) = {straight(16), straight(8), straight(0), a};
    }
}

// Pixels of a that no pixel of b within the slack matches: one pixel, two in the band of the
// horizontal line (GL rasterises a line on y into row y or y + 1, CoreGraphics into y - 1 or y).
int slackAt(int x, int y, bool lineBand) { return lineBand && x >= 53 && x <= 91 && y >= 4 && y <= 8 ? 2 : 1; }

std::vector<std::string> disagreements(const Picture& a, const Picture& b, bool lineBand = false) {
  std::vector<std::string> bad;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      bool matched = false;
      const int slack = slackAt(x, y, lineBand);
      for (int dy = -slack; dy <= slack && !matched; ++dy)
        for (int dx = -slack; dx <= slack && !matched; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && sameColour(a(x, y), b(nx, ny))) matched = true;
        }
      if (!matched) {
        const Rgba& c = a(x, y);
        const Rgba& d = b(x, y);
        bad.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(c.r) + "," +
                      std::to_string(c.g) + "," + std::to_string(c.b) + " vs " + std::to_string(d.r) + "," +
                      std::to_string(d.g) + "," + std::to_string(d.b));
      }
    }
  return bad;
}

void expectAgree(const Picture& a, const Picture& b, const char* what, bool lineBand) {
  for (const auto* pair : {&a, &b}) {
    const Picture& first = *pair;
    const Picture& second = pair == &a ? b : a;
    const auto bad = disagreements(first, second, lineBand);
    std::string listed;
    for (size_t i = 0; i < bad.size() && i < 8; ++i) listed += "\n  " + bad[i];
    EXPECT_TRUE(bad.empty()) << what << ": " << bad.size() << " pixels disagree" << listed;
  }
}

class BackendAgreement : public ::testing::Test {
 protected:
  void SetUp() override { midp::FontIPhone::installPlatform(); }
  void TearDown() override { midp::Font::installPlatform({}); }
};

TEST_F(BackendAgreement, TheThreeBackEndsDrawTheSamePicture) {
  Picture gles1, gles2, cg;
  const Scene scene = [](midp::Graphics* g, ImageIPhone* image) { drawAgreementScene(g, image, true); };
  renderGL(1, gles1, scene);
  renderGL(2, gles2, scene);
  renderCG(cg);
  writePicture(gles1, "agreement-gles1.png");
  writePicture(gles2, "agreement-gles2.png");
  writePicture(cg, "agreement-cg.png");

  // Hand-checked pixels, centres away from edges: every back-end must show these exactly
  // where they are (no edge slack).
  struct Check {
    int x, y;
    Rgba want;
    const char* what;
  };
  const Check checks[] = {
      {10, 6, kSceneRed, "filled rectangle"},
      {26, 16, kSceneRed, "filled rectangle, last pixels"},
      {29, 16, kSceneBlack, "right of the filled rectangle"},
      {20, 10, {255, 128, 128, 255}, "translucent white over red"},
      {30, 10, {128, 128, 128, 255}, "translucent white over black"},
      {41, 11, kSceneBlack, "inside the stroked rectangle"},
      {72, 4, kSceneBlack, "two above the horizontal line"},
      {59, 17, kSceneBlack, "right of the vertical line"},
      {74, 42, kSceneBlue, "disc centre"},
      {66, 42, kSceneBlue, "disc, left of centre"},
      {63, 31, kSceneBlack, "disc's bounding box corner"},
      {18, 54, kSceneYellow, "quarter arc, below right of its centre"},
      {8, 46, kSceneBlack, "quarter arc, above left of its centre"},
      {38, 32, {255, 0, 255, 255}, "clipped rectangle"},
      {32, 26, kSceneBlack, "clipped rectangle outside the clip"},
      {44, 40, kSceneBlack, "clipped rectangle below right of the clip"},
      {9, 25, kSceneYellow, "image region, left half"},
      {10, 26, kSceneBlue, "image region, right half"},
      {20, 25, kSceneBlue, "half region"},
      {21, 27, kSceneBlue, "half region, last pixel"},
      {22, 25, kSceneBlack, "right of the half region"},
  };
  const struct {
    const Picture* picture;
    const char* name;
  } pictures[] = {{&gles1, "ES 1.1"}, {&gles2, "ES 2.0"}, {&cg, "CoreGraphics"}};
  for (const auto& p : pictures)
    for (const auto& c : checks) {
      const Rgba got = (*p.picture)(c.x, c.y);
      EXPECT_TRUE(sameColour(got, c.want)) << p.name << ", " << c.what << " at (" << c.x << ", " << c.y
                                           << "): " << got.r << ", " << got.g << ", " << got.b;
    }
  // One-pixel strokes on coordinate c land in c - 1, c or c + 1 depending on the back-end's
  // rasteriser: each must show in one of the three, across (dx, dy) from the probe.
  const struct {
    int x, y, dx, dy;
    Rgba want;
    const char* what;
  } strokes[] = {
      {72, 6, 0, 1, kSceneWhite, "horizontal line"},
      {56, 17, 1, 0, kSceneWhite, "vertical line"},
      {34, 11, 1, 0, kSceneGreen, "stroked rectangle, left side"},
      {48, 11, 1, 0, kSceneGreen, "stroked rectangle, right side"},
      {41, 4, 0, 1, kSceneGreen, "stroked rectangle, top side"},
      {41, 18, 0, 1, kSceneGreen, "stroked rectangle, bottom side"},
  };
  for (const auto& p : pictures)
    for (const auto& k : strokes) {
      bool found = false;
      for (int d = -1; d <= 1; ++d) found = found || sameColour((*p.picture)(k.x + d * k.dx, k.y + d * k.dy), k.want);
      EXPECT_TRUE(found) << p.name << ", " << k.what << " near (" << k.x << ", " << k.y << ")";
    }

  expectAgree(gles1, gles2, "ES 1.1 vs ES 2.0", false);
  expectAgree(gles1, cg, "ES 1.1 vs CoreGraphics", true);
  expectAgree(gles2, cg, "ES 2.0 vs CoreGraphics", true);
}

// Inside the screen adapter's UI transform (screen scale 4, layout scale 0.75) both GL
// versions shrink the drawing and its clip about the screen's centre, once 2D drawing is set
// up again in it (as after the UI renderer's 3D pass): a fill of the whole 96 x 64 screen
// covers (12, 8) to (84, 56), and a clip of its left half ends at x 48.
TEST_F(BackendAgreement, InsideTheUiTransformBothGLVersionsShrinkAboutTheCentre) {
  const Scene scene = [](midp::Graphics* g, ImageIPhone*) {
    midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
    ASSERT_FLOAT_EQ(screen->getScale(), 0.75f);
    g->invalidateState();
    g->setColor(0x000000);
    g->fillRect(0, 0, kW2d, kH2d);
    screen->pushMatrix();
    g->invalidateState();
    g->setColor(0xFF0000);
    g->fillRect(0, 0, kW2d, kH2d);
    g->setClip(0, 0, kW2d / 2, kH2d);
    g->setColor(0x00FF00);
    g->fillRect(0, 0, kW2d, kH2d);
    g->setClip(0, 0, kW2d, kH2d);
    screen->popMatrix();
  };
  Picture gles1, gles2;
  renderGL(1, gles1, scene, 4.0f);
  renderGL(2, gles2, scene, 4.0f);
  writePicture(gles1, "ui-transform-gles1.png");
  writePicture(gles2, "ui-transform-gles2.png");
  const struct {
    int x, y;
    Rgba want;
  } checks[] = {{6, 4, kSceneBlack}, {90, 60, kSceneBlack}, {48, 4, kSceneBlack}, {6, 32, kSceneBlack},
                {14, 10, kSceneGreen}, {46, 54, kSceneGreen}, {50, 10, kSceneRed},  {82, 54, kSceneRed}};
  for (const auto* picture : {&gles1, &gles2})
    for (const auto& c : checks) {
      const Rgba got = (*picture)(c.x, c.y);
      EXPECT_TRUE(sameColour(got, c.want)) << (picture == &gles1 ? "ES 1.1" : "ES 2.0") << " at (" << c.x << ", "
                                           << c.y << "): " << got.r << ", " << got.g << ", " << got.b;
    }
  expectAgree(gles1, gles2, "ES 1.1 vs ES 2.0", false);
}

// The comparison itself: a one-pixel shift passes, a changed colour or a shape moved by two
// pixels does not.
TEST(BackendAgreementCompare, ToleratesOnePixelOfEdgeButNotMore) {
  Picture a, shifted, moved, recoloured;
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) {
      a(x, y) = kSceneRed;
      shifted(x + 1, y) = kSceneRed;
      moved(x + 2, y) = kSceneRed;
      recoloured(x, y) = {255, 0, 20, 255};
    }
  EXPECT_TRUE(disagreements(a, shifted).empty());
  EXPECT_TRUE(disagreements(shifted, a).empty());
  // Moved by two: a's first column and the inner rows of the column past its end find no
  // match within one pixel, either way round.
  EXPECT_EQ(disagreements(a, moved).size(), 18u);
  EXPECT_EQ(disagreements(moved, a).size(), 18u);
  EXPECT_EQ(disagreements(a, recoloured).size(), 100u);
}

}  // namespace backend_agreement_test
