// What the program shows: the platform views composited over the game's frame in the
// pictures of --screenshot runs, on both OpenGL ES versions, and touches on them.
#include <cmath>
#include <utility>

#include "AppTestSupport.h"
#include "host/gl/FrameSink.h"
#include "host/uikit/ScreenGolden.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/TextField.h"
#include "platform/app/InputScript.h"
#include "runtime/String.h"

namespace {

using apptest::AppTest;
using host::uikit::AlertView;

struct Box {
  int top = -1, bottom = -1, left = -1, right = -1;
};

bool light(uint32_t rgba) { return (rgba >> 24) >= 0xF0 && ((rgba >> 16) & 0xFF) >= 0xF0 && ((rgba >> 8) & 0xFF) >= 0xF0; }

// The light box around the screen's centre, found along the middle row and column.
Box lightBox(const host::gl::FrameImage& p) {
  Box b;
  const int cx = p.width / 2, cy = p.height / 2;
  for (int y = 0; y < p.height; ++y)
    if (light(p.pixel(cx, y))) {
      if (b.top < 0) b.top = y;
      b.bottom = y;
    }
  for (int x = 0; x < p.width; ++x)
    if (light(p.pixel(x, cy))) {
      if (b.left < 0) b.left = x;
      b.right = x;
    }
  return b;
}

class ScreenshotTest : public AppTest {
 protected:
  host::gl::FrameImage runWithScreenshot(const std::string& api, AppRunOptions run) {
    setPlist({{"EAGLRenderingAPI", api}});
    run.screenshot = (tmp_ / ("shot-" + api + ".png")).string();
    status_ = RuntimeMain(run);
    host::gl::FrameImage image;
    EXPECT_TRUE(host::gl::readPng(run.screenshot, image)) << api;
    return image;
  }
  int status_ = -1;
};

TEST_F(ScreenshotTest, LowStorageAlertShowsOverTheDimmedGameOnBothGLVersions) {
  setDevice([](host::DeviceConfig& d) {
    d.freeDiskBytes = 10000;
    d.preferredLanguages = {"en-US"};
  });
  for (const char* api : {"OpenGLES1", "OpenGLES2"}) {
    AlertView::resetForTesting();
    AppRunOptions run;
    run.frames = 5;
    const host::gl::FrameImage shot = runWithScreenshot(api, run);
    // The game runs in landscape: the picture is upright as the phone is held.
    ASSERT_EQ(shot.width, 568) << api;
    ASSERT_EQ(shot.height, 320) << api;
    EXPECT_EQ(status_, 0);
    // A light box centred on the screen, 270 points wide.
    const Box box = lightBox(shot);
    EXPECT_NEAR(box.left, 149, 2) << api;
    EXPECT_NEAR(box.right, 418, 2) << api;
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 160, 2) << api;
    EXPECT_GT(box.bottom - box.top, 100) << api;
    // The backdrop dims the game (here the screen that says the game data is missing):
    // no channel stays bright, and the frame is opaque.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{284, 30}}) {
      const uint32_t p = shot.pixel(x, y);
      EXPECT_LE(p >> 24, 0xA0u) << api;
      EXPECT_LE((p >> 16) & 0xFF, 0xA0u) << api;
      EXPECT_LE((p >> 8) & 0xFF, 0xA0u) << api;
      EXPECT_EQ(p & 0xFF, 0xFFu) << api;
    }
    // Dark text in the upper part of the box, blue "OK" in its last 44 points.
    int dark = 0, blue = 0;
    for (int y = box.top; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x) {
        const uint32_t p = shot.pixel(x, y);
        const int r = int(p >> 24), g = int((p >> 16) & 0xFF), b = int((p >> 8) & 0xFF);
        if (y < box.bottom - 44 && r < 0x60 && g < 0x60 && b < 0x60) ++dark;
        if (y > box.bottom - 44 && b > 0xC0 && r < 0x80) ++blue;
      }
    EXPECT_GT(dark, 400) << api << ": title and message";
    EXPECT_GT(blue, 40) << api << ": the OK button";
    EXPECT_TRUE(screentest::matchesGolden("low-storage-alert", shot)) << api;
  }
  // Asked for, the framebuffer's own portrait picture: the alert lies across it.
  AlertView::resetForTesting();
  AppRunOptions run;
  run.frames = 5;
  run.rawPortrait = true;
  const host::gl::FrameImage raw = runWithScreenshot("OpenGLES2", run);
  ASSERT_EQ(raw.width, 320);
  ASSERT_EQ(raw.height, 568);
  const Box box = lightBox(raw);
  EXPECT_NEAR(box.top, 149, 2);
  EXPECT_NEAR(box.bottom, 418, 2);
  EXPECT_LT(box.right - box.left, 200);
}

TEST_F(ScreenshotTest, ATapOnOKEndsTheRunAndATapBesideTheBoxDoesNothing) {
  setDevice([](host::DeviceConfig& d) {
    d.freeDiskBytes = 10000;
    d.preferredLanguages = {"en-US"};
  });
  // Where the OK button lies: the same alert laid out on the landscape screen, which is
  // the upright picture's (the script's touches are in the picture as shown).
  const auto [title, message] = RuntimeAppDelegate::lowDiskSpaceTexts("en");
  auto probe = std::make_shared<AlertView>(title, message, nullptr, "OK");
  const host::uikit::Rect portrait = host::uikit::mainScreenBounds();
  probe->overlayView({0, 0, portrait.height, portrait.width});
  const host::uikit::Rect ok = probe->buttonViews().at(0)->rectInWindow();
  const int x = int(ok.x + ok.width / 2), y = int(ok.y + ok.height / 2);
  AppRunOptions run;
  run.frames = 400;
  run.script = parseInputScript("2 touch down 5 5\n3 touch up 5 5\n" + std::to_string(10) + " touch down " +
                                std::to_string(x) + " " + std::to_string(y) + "\n11 touch up " + std::to_string(x) +
                                " " + std::to_string(y) + "\n")
                   .events;
  EXPECT_EQ(RuntimeMain(run), 0);
  EXPECT_LT(clock().nowNs(), int64_t{40} * 16'000'000) << "ended by the tap on OK, not by the frame count";
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(ScreenshotTest, ATextPromptShowsItsFieldTheTypedNameAndTheKeyboard) {
  AppRunOptions run;
  run.frames = 40;
  run.script = parseInputScript("5 text Ann\n").events;
  loop().performOnMain([this] {
    midp::ReferenceCountedPointer<midp::String> title(midp::String::fromUtf8("Name"));
    ASSERT_TRUE(midlet());
    midlet()->showTextInput(title.get(), 50);
  });
  const host::gl::FrameImage shot = runWithScreenshot("OpenGLES2", run);
  ASSERT_EQ(shot.width, 568);
  ASSERT_EQ(shot.height, 320);
  // Upright for the landscape game: the bar along the top, the keyboard's grey at the
  // bottom.
  // The layer is RGB565 (the bundle names no colour format): colours come back rounded.
  auto near = [](uint32_t p, uint32_t want) {
    for (int shift = 8; shift < 32; shift += 8)
      if (std::abs(int((p >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 8) return false;
    return true;
  };
  int keyboardGrey = 0, white = 0;
  for (int y = shot.height - 150; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) keyboardGrey += near(shot.pixel(x, y), 0xD1D5DBFFu);
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) white += shot.pixel(x, y) == 0xFFFFFFFFu;
  EXPECT_GT(keyboardGrey, 20000);
  EXPECT_GT(white, 5000) << "the keys and the field";
  // The typed name: dark pixels inside the field, in the bar at the top left.
  int ink = 0;
  for (int y = 80; y < 130; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t p = shot.pixel(x, y);
      ink += (p >> 24) < 0x60 && ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60;
    }
  EXPECT_GT(ink, 40) << "\"Ann\" in the field";
  // The bar is centred on the game's own screen, not on a 480-wide one.
  int first = -1, last = -1;
  for (int x = 0; x < shot.width; ++x)
    if ((shot.pixel(x, 70) >> 8) != 0) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0) << "the bar at y 70";
  EXPECT_NEAR((first + last + 1) / 2.0, shot.width / 2.0, 1.0) << "bar from x " << first << " to " << last;
  EXPECT_TRUE(screentest::matchesGolden("text-prompt", shot));
}

}  // namespace
