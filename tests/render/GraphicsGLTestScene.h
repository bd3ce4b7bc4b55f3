#pragma once
// The 2D scene that the GL back-end tests draw on a real headless context, and its
// hand-checked pixels. Both back-ends must give the same picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "host/gl/Context.h"
#include "render/GLES.h"
#include "render/GraphicsCG.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"

namespace gl2d_test {

using midp::ImageIPhone;
using midp::ReferenceCountedPointer;

// Portrait framebuffer; the 2D space under orientation 2 is 96 x 64.
constexpr int kW = 64, kH = 96;

class TestDisplay : public midp::Display {
 public:
  TestDisplay() : Display(kW, kH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// A display turned as the platform turns it, with a current Displayable (which refers
// back to the display until it is taken off again).
struct TurnedDisplay {
  ReferenceCountedPointer<TestDisplay> display{new TestDisplay()};
  TurnedDisplay() {
    display->setCurrent(new midp::Displayable());
    display->setOrientation(2);
  }
  ~TurnedDisplay() { display->setCurrent(nullptr); }
  TestDisplay* get() const { return display.get(); }
};

// A 4 x 4 image: left half opaque yellow, right half opaque blue.
inline ReferenceCountedPointer<ImageIPhone> twoColourImage() {
  ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(4, 4));
  std::unique_ptr<midp::GraphicsCG> g(midp::GraphicsCG::create(image.get()));
  g->setColor(0xFFFF00);
  g->fillRect(0, 0, 2, 4);
  g->setColor(0x0000FF);
  g->fillRect(2, 0, 2, 4);
  image->invalidate();
  return image;
}

struct Rgba {
  int r, g, b, a;
};

// The frame's pixel under 2D pixel (x, y): the quarter turn puts it at column W - 1 - y,
// row x of the top-row-first frame.
inline Rgba at(const host::gl::FrameImage& frame, int x, int y) {
  const uint32_t p = frame.pixel(kW - 1 - y, x);
  return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

inline void expectColour(const host::gl::FrameImage& frame, int x, int y, Rgba want, const char* what) {
  const Rgba got = at(frame, x, y);
  EXPECT_LE(std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b), 6)
      << what << " at (" << x << ", " << y << "): " << got.r << ", " << got.g << ", " << got.b;
}

constexpr Rgba kSceneBlack{0, 0, 0, 255}, kSceneRed{255, 0, 0, 255}, kSceneGreen{0, 255, 0, 255},
    kSceneWhite{255, 255, 255, 255}, kSceneYellow{255, 255, 0, 255}, kSceneBlue{0, 0, 255, 255};

// The layer's framebuffer bound through the device, the screen adapter made for it and
// the frame cleared to black.
inline void makeLayer(host::gl::Context& context, GLES& device) {
  context.setLayer({kW, kH, host::gl::ColorFormat::RGBA8});
  ASSERT_TRUE(context.makeCurrent());
  context.frameSink().setCapture(true);
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  GLuint fb = 0, rb = 0;
  device.genFramebuffers(1, &fb);
  device.bindFramebuffer(GL_FRAMEBUFFER, fb);
  device.genRenderbuffers(1, &rb);
  device.bindRenderbuffer(GL_RENDERBUFFER, rb);
  ASSERT_TRUE(context.renderbufferStorageFromLayer());
  device.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kW, kH);
  const auto& gl = host::gl::api();
  gl.glClearColor(0, 0, 0, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
}

// Draws the scene with g (fresh: state not yet set up); image is twoColourImage(), whose
// pixels the scene changes; other is any second image.
inline void drawScene(midp::Graphics* g, ImageIPhone* image, ImageIPhone* other) {
  g->invalidateState();
  EXPECT_EQ(g->getClipWidth(), 0);
  g->setColor(0xFF0000);
  g->fillRect(10, 10, 20, 10);
  EXPECT_EQ(g->getClipWidth(), 96);
  EXPECT_EQ(g->getClipHeight(), 64);
  g->setColor(0x00FF00);
  g->drawRect(40, 10, 10, 10);
  g->setColor(0xFFFFFF);
  g->drawLine(60, 5, 80, 5);
  // The right half of the image, anchored by the region's size at its bottom centre.
  g->drawRegion(image, 2, 0, 2, 4, 0, 70, 40, midp::Graphics::ANCHOR_HCENTER | midp::Graphics::ANCHOR_BOTTOM);
  g->drawImageScaled(image, 10, 40, 16, 8, 0);
  g->drawRegion(image, 0, 0, 4, 4, midp::Graphics::TRANS_MIRROR, 40, 40, 0);
  // Translucent white after an image: blended with the plain colour's alpha.
  g->setColorRGBA(255, 255, 255, 128);
  g->fillRect(10, 10, 5, 5);
  g->setColor(0x00FF00);
  g->fillArc(80, 50, 16, 16, 0, 720);
  g->drawImage(nullptr, 0, 0, 0);
  g->drawRegion(nullptr, 0, 0, 4, 4, 0, 0, 0, 0);
  // The image changes while it stays bound: the next draw shows the new pixels.
  g->drawImage(image, 60, 20, 0);
  {
    std::unique_ptr<midp::GraphicsCG> cg(midp::GraphicsCG::create(image));
    cg->setColor(0x00FF00);
    cg->fillRect(0, 0, 4, 4);
  }
  image->invalidate();
  g->drawImage(image, 66, 20, 0);
  g->drawImage(other, 0, 60, 0);
  // Clipped to a 4 x 4 square, then the whole screen again.
  g->setClip(84, 10, 4, 4);
  g->setColor(0xFF0000);
  g->fillRect(80, 5, 16, 16);
  g->setClip(0, 0, 96, 64);
  g->fillRect(90, 30, 2, 2);
}

// Presents the frame, checks it and writes it as a PNG (path printed).
inline void checkScene(host::gl::Context& context, const std::string& pngName) {
  ASSERT_TRUE(context.presentRenderbuffer());
  const auto& frame = context.frameSink().lastFrame();
  expectColour(frame, 20, 15, kSceneRed, "fillRect inside");
  expectColour(frame, 29, 19, kSceneRed, "fillRect last pixel");
  expectColour(frame, 30, 15, kSceneBlack, "right of fillRect");
  expectColour(frame, 20, 20, kSceneBlack, "below fillRect");
  expectColour(frame, 40, 15, kSceneGreen, "drawRect left edge");
  expectColour(frame, 50, 15, kSceneGreen, "drawRect right edge (11 pixels wide)");
  expectColour(frame, 45, 20, kSceneGreen, "drawRect bottom edge");
  expectColour(frame, 45, 15, kSceneBlack, "inside drawRect");
  // drawLine(60, 5, 80, 5) runs along a pixel edge after the quarter turn: the rasteriser
  // puts it in row 5 or 6, from x = 60 to x = 80 inclusive.
  const int lineRow = at(frame, 70, 5).r > 128 ? 5 : 6;
  expectColour(frame, 60, lineRow, kSceneWhite, "drawLine first pixel");
  expectColour(frame, 80, lineRow, kSceneWhite, "drawLine last pixel");
  expectColour(frame, 59, lineRow, kSceneBlack, "before drawLine");
  expectColour(frame, 81, lineRow, kSceneBlack, "after drawLine");
  expectColour(frame, 70, 11 - lineRow, kSceneBlack, "beside drawLine");
  expectColour(frame, 69, 36, kSceneBlue, "region top-left");
  expectColour(frame, 70, 39, kSceneBlue, "region bottom-right");
  expectColour(frame, 68, 37, kSceneBlack, "left of region");
  expectColour(frame, 71, 37, kSceneBlack, "right of region");
  expectColour(frame, 12, 44, kSceneYellow, "stretched image, left half");
  expectColour(frame, 23, 44, kSceneBlue, "stretched image, right half");
  expectColour(frame, 26, 44, kSceneBlack, "right of stretched image");
  expectColour(frame, 40, 41, kSceneBlue, "mirrored image, left");
  expectColour(frame, 43, 41, kSceneYellow, "mirrored image, right");
  expectColour(frame, 12, 12, {255, 128, 128, 255}, "translucent white over red");
  expectColour(frame, 80, 44, kSceneGreen, "fillArc above the centre");
  expectColour(frame, 74, 50, kSceneGreen, "fillArc left of the centre");
  expectColour(frame, 80, 60, kSceneBlack, "below fillArc");
  expectColour(frame, 61, 21, kSceneYellow, "image before the change");
  expectColour(frame, 67, 21, kSceneGreen, "same image after the change");
  expectColour(frame, 84, 10, kSceneRed, "clip top-left");
  expectColour(frame, 87, 13, kSceneRed, "clip bottom-right");
  expectColour(frame, 83, 11, kSceneBlack, "left of the clip");
  expectColour(frame, 88, 11, kSceneBlack, "right of the clip");
  expectColour(frame, 85, 14, kSceneBlack, "below the clip");
  expectColour(frame, 91, 31, kSceneRed, "after the clip is lifted");

  const auto path = std::filesystem::absolute(pngName);
  ASSERT_TRUE(context.frameSink().writeLastFramePng(path.string()));
  std::cout << "scene written to " << path.string() << "\n";
}

}  // namespace gl2d_test
