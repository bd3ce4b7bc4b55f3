/*
 * Checks how ScreenAdapter turns a framebuffer size, a screen scale and a device idiom into a
 * layout scale, a density class, a user interface scale and coordinate conversions. The main
 * screen's values are static and are read when an adapter is created, so make() sets them first.
 * Font heights come from a platform font factory that the fixture installs and removes. Viewport
 * and display size are shared state as well, which a case must leave as the next one expects it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Font.h"
#include "runtime/ScreenAdapter.h"

using midp::ScreenAdapter;

namespace {

// A platform font whose height is known per point size: 12 -> 14, 18 -> 21, 24 -> 29.
class ScreenTestFont : public midp::Font {
 public:
  explicit ScreenTestFont(float size) : size_(size) {}
  midp::Class* getClass() override { return nullptr; }
  int32_t charsWidth(const midp::array<char16_t>&, int32_t, int32_t) override { return 0; }
  int32_t charWidth(char16_t) override { return 0; }
  int32_t getBaselinePosition() override { return 0; }
  // Sizes other than these three give 0, so asking for an unexpected point size would show up as a
  // wrong scale.
  int32_t getHeight() override { return size_ == 12 ? 14 : size_ == 18 ? 21 : size_ == 24 ? 29 : 0; }
  int32_t stringWidth(midp::String*) override { return 0; }
  int32_t substringWidth(midp::String*, int32_t, int32_t) override { return 0; }

 private:
  float size_;
};

class ScreenAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only face 0 gets a font; another face gets null.
    midp::Font::installPlatform({[](int32_t face, int32_t, float size) -> midp::Font* {
                                   return face == 0 ? new ScreenTestFont(size) : nullptr;
                                 },
                                 nullptr});
  }
  // The factory and the main screen values are static and would otherwise carry over into the next
  // case.
  void TearDown() override {
    midp::Font::installPlatform({});
    ScreenAdapter::setMainScreen(1.0f, 0);
  }
  static ScreenAdapter* make(int w, int h, float screenScale, int idiom) {
    ScreenAdapter::setMainScreen(screenScale, idiom);
    return ScreenAdapter::create(w, h);
  }
};

// One row of the table: the framebuffer and device that go in, then the values the adapter should
// derive from them.
struct Screen {
  const char* name;
  int framebufferWidth, framebufferHeight;
  float screenScale;
  int idiom;  // 0 phone, 1 pad, 2 other
  int densityClass;
  float scale;
  bool highResolution;
  float rotation;
  float uiScale;
};

TEST_F(ScreenAdapterTest, DensityClassesLayoutScalesAndUiScalesOfScreens) {
  // The user interface scale is the height of the chosen font over the height at 12 points: 21 /
  // 14 is 1.5 and 29 / 14 about 2.07. In the table the 24 point ratio belongs to pads at 1x.
  const float ui18 = 21.0f / 14.0f, ui24 = 29.0f / 14.0f;
  const Screen screens[] = {
      {"phone 1x", 320, 480, 1, 0, 2, 1.0f, false, 0, 1.0f},
      {"phone 2x", 640, 960, 2, 0, 4, 1.0f, true, 0, ui18},
      {"phone 3x keeps scale 1 (strict comparison)", 1242, 2208, 3, 0, 4, 1.0f, true, 0, ui18},
      {"phone 4x", 1280, 1920, 4, 0, 4, 0.75f, true, 0, ui18},
      {"phone 0.5x", 160, 240, 0.5f, 0, 0, 1.0f, false, 0, 1.0f},
      {"pad 1x landscape", 1024, 768, 1, 1, 1, 1.0f, true, 90, ui24},
      {"pad 1x portrait", 768, 1024, 1, 1, 1, 1.0f, true, 0, ui24},
      {"pad 2x", 1536, 2048, 2, 1, 3, 1.0f, true, 0, ui18},
      {"pad 2.4x, short side small", 300, 400, 2.4f, 1, 3, 2.27f / 2.4f, false, 0, 1.0f},
      {"pad 2.4x, short side large", 1536, 2048, 2.4f, 1, 3, 1.0f, true, 0, ui18},
      {"other 1x", 320, 480, 1, 2, 1, 1.0f, false, 0, 1.0f},
      {"other 1.5x", 480, 720, 1.5f, 2, 2, 1.0f, true, 0, ui18},
  };
  // Density class depends on idiom as well as scale: at 1x a phone has class 2, a pad class 1. The
  // two pads at 2.4x differ only in framebuffer size, yet just the smaller one is scaled down. In
  // these rows a screen that is not high resolution has a user interface scale of 1.
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.name);
    ScreenAdapter* a = make(s.framebufferWidth, s.framebufferHeight, s.screenScale, s.idiom);
    EXPECT_EQ(ScreenAdapter::getInstance(), a);
    EXPECT_EQ(a->getDensityClass(), s.densityClass);
    EXPECT_FLOAT_EQ(a->getScale(), s.scale);
    EXPECT_EQ(a->isHighResolution(), s.highResolution);
    EXPECT_EQ(a->getRotation(), s.rotation);
    // Rotation is 90 only where the framebuffer is wider than high.
    EXPECT_EQ(a->isFramebufferLandscape(), s.rotation == 90);
    EXPECT_FLOAT_EQ(a->getUiScale(), s.uiScale);
    // The logical screen is landscape whatever the framebuffer's shape, so the longer side is the
    // width.
    EXPECT_EQ(a->getScreenWidth(), std::max(s.framebufferWidth, s.framebufferHeight));
    EXPECT_EQ(a->getScreenHeight(), std::min(s.framebufferWidth, s.framebufferHeight));
    EXPECT_FLOAT_EQ(a->getScreenScale(), s.screenScale);
    // The current scale starts at 1 even where the layout scale is 0.75.
    EXPECT_FLOAT_EQ(a->getCurrentScale(), 1.0f);
  }
}

TEST_F(ScreenAdapterTest, WithoutPlatformFontsUiScaleFollowsPointSizes) {
  midp::Font::installPlatform({});
  // With no font to measure, the ratio is that of the point sizes: 18 / 12 here, 24 / 12 below.
  EXPECT_FLOAT_EQ(make(640, 960, 2, 0)->getUiScale(), 1.5f);
  EXPECT_FLOAT_EQ(make(768, 1024, 1, 1)->getUiScale(), 2.0f);
}

TEST_F(ScreenAdapterTest, ScaleOneMakesEveryConversionTheIdentity) {
  ScreenAdapter* a = make(640, 960, 2, 0);
  // Negative and odd values are included since rounding would show there first.
  for (int v : {-7, 0, 13, 480, 959}) {
    EXPECT_EQ(a->scale(v), v);
    EXPECT_EQ(a->unscale(v), v);
    EXPECT_EQ(a->getMargin(v), 0);
    EXPECT_EQ(a->scaleX(v), v);
    EXPECT_EQ(a->scaleY(v), v);
    int x = v, y = v + 1;
    a->logicalToDevice(x, y);
    a->deviceToLogical(x, y);
    EXPECT_EQ(x, v);
    EXPECT_EQ(y, v + 1);
    EXPECT_EQ(a->alignX(v, 1), v);
    EXPECT_EQ(a->alignY(v, 0, 10), v);
  }
  ScreenAdapter* small = make(320, 480, 1, 0);
  // The offset is 80, added to 5.
  EXPECT_EQ(small->alignY(5, 3, 100), 85);  // (320 - 100 - 60) / 2 below
}

TEST_F(ScreenAdapterTest, ConversionsAboutTheScreenCentreWithScaleThreeQuarters) {
  // 1920 x 1280 landscape screen, centre (960, 640), scale 0.75.
  ScreenAdapter* a = make(1280, 1920, 4, 0);
  ASSERT_FLOAT_EQ(a->getScale(), 0.75f);
  EXPECT_EQ(a->scale(100), 75);
  EXPECT_EQ(a->scale(-101), -75);  // truncated toward zero
  EXPECT_EQ(a->unscale(100), 133);
  // The margin is the size minus the size divided by the scale: 960 - 1280. It is negative when
  // the scale is below 1.
  EXPECT_EQ(a->getMargin(960), -320);
  // Distances from the centre shrink: 960 - 960 * 0.75 is 240, and on the far edge 960 + 720 is
  // 1680.
  EXPECT_EQ(a->scaleX(0), 240);
  EXPECT_EQ(a->scaleX(1920), 1680);
  EXPECT_EQ(a->scaleY(0), 160);
  int x = 0, y = 0;
  // Both conversions change their arguments in place, so the second call starts from the result of
  // the first and must undo it.
  a->logicalToDevice(x, y);
  EXPECT_EQ(x, 240);
  EXPECT_EQ(y, 160);
  a->deviceToLogical(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Left alignment adds the margin of half the width, -320, and right alignment subtracts it,
  // giving 420 below.
  EXPECT_EQ(a->alignX(100, 1), -220);
  EXPECT_EQ(a->alignX(100, 2), -220);   // centred, left half: toward the left edge
  EXPECT_EQ(a->alignX(1000, 2), 1320);  // centred, right half
  EXPECT_EQ(a->alignX(100, 0), 420);
  // Vertically the margin comes from half the height: 640 - 853 is -213, so 100 becomes -113 and
  // 700 at the bottom 913.
  EXPECT_EQ(a->alignY(100, 0, 0), -113);
  EXPECT_EQ(a->alignY(700, 2, 0), 913);
  // The 773 is (1706 - 100 - 60) / 2, where 1706 is the height 1280 divided by 0.75.
  EXPECT_EQ(a->alignY(100, 3, 100), 100 - 213 + 773);
}

TEST_F(ScreenAdapterTest, RotateRectTurnsOnlyOnALandscapeFramebuffer) {
  int x = 10, y = 20, w = 30, h = 40;
  make(1024, 768, 1, 1)->rotateRect(x, y, w, h);
  // The new x is the framebuffer width less the old y and height: 1024 - 20 - 40 is 964. The old x
  // becomes y, and width and height trade places.
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{964, 10, 40, 30}));
  x = 10, y = 20, w = 30, h = 40;
  make(768, 1024, 1, 1)->rotateRect(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(ScreenAdapterTest, FullScreenViewportTakesTheFramebufferShapeAndIsRemembered) {
  ScreenAdapter* a = make(320, 480, 1, 0);
  // The caller asks for the landscape screen, but the framebuffer is 320 by 480, so the sides are
  // exchanged.
  a->viewport(0, 0, 480, 320);
  GLint v[4] = {};
  ScreenAdapter::getIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ((std::vector<GLint>{v[0], v[1], v[2], v[3]}), (std::vector<GLint>{0, 0, 320, 480}));
  a->viewport(0, 1, 480, 320);  // not at the origin: taken as given
  ScreenAdapter::getViewportCache(v);
  EXPECT_EQ((std::vector<GLint>{v[0], v[1], v[2], v[3]}), (std::vector<GLint>{0, 1, 480, 320}));
  // Only the remembered values change here, and getIntegerv then returns them, so it answers
  // GL_VIEWPORT from that memory.
  ScreenAdapter::setViewportCache(1, 2, 3, 4);
  ScreenAdapter::getIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(v[3], 4);
}

TEST_F(ScreenAdapterTest, DisplaySizeComesFromTheApplicationCanvas) {
  ScreenAdapter* a = make(320, 480, 1, 0);
  EXPECT_EQ(a->getDisplayWidth(), 480);
  EXPECT_EQ(a->getDisplayHeight(), 320);
  ScreenAdapter::setDisplaySizeSource([](int32_t* w, int32_t* h) {
    *w = 320;
    *h = 480;
  });
  EXPECT_EQ(a->getDisplayWidth(), 320);
  EXPECT_EQ(a->getDisplayHeight(), 480);
  // The source is static and TearDown does not clear it. Passing null brings back the default of
  // 480 by 320.
  ScreenAdapter::setDisplaySizeSource(nullptr);
  EXPECT_EQ(ScreenAdapter::getLogicalWidth(), 480);
  EXPECT_EQ(ScreenAdapter::getLogicalHeight(), 320);
}

}  // namespace
