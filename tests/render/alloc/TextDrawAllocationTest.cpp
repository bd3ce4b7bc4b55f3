// Counts heap allocations while cached strings are drawn through the glyph atlas on a
// real headless GL context: once every string is cached, a frame of text allocates nothing,
// also for texts built in a buffer or cut from a longer one; once the cache is full, a new
// text of that kind, which takes the cell of the least recent one, allocates nothing either.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "host/gl/Context.h"
#include "render/FontIPhone.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GlyphAtlas.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "render/OutlineFont.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/Font.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

namespace {

using midp::ReferenceCountedPointer;

class AllocDisplay : public midp::Display {
 public:
  AllocDisplay() : Display(320, 480) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

struct FrameAllocations {
  int warm = -1;     // over the warm frames
  int newText = -1;  // over the frames that each draw one text new to the cache
};

// Frames of 60 draws of 20 shadowed strings (as the game's labels are drawn; longer than
// a short string's inline buffer) on one GL version; answers the allocations counted over
// the warm frames, then over frames whose clock shows a new minute each (the cache full,
// so each new text takes the cell of the least recent one).
FrameAllocations frameAllocations(int version) {
  auto context = host::gl::Context::create(version);
  if (!context || !context->makeCurrent()) {
    ADD_FAILURE() << "no headless GL " << version << " context";
    return {};
  }
  midp::FontIPhone::installPlatform();
  midp::ImageIPhone::installPlatform();
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                            : static_cast<GLES*>(GLES2Device::create()));
  midp::registerTextureDeleteDevice(device.get());
  context->setLayer({320, 480, host::gl::ColorFormat::RGBA8});
  GLuint fb = 0, rb = 0;
  device->genFramebuffers(1, &fb);
  device->bindFramebuffer(GL_FRAMEBUFFER, fb);
  device->genRenderbuffers(1, &rb);
  device->bindRenderbuffer(GL_RENDERBUFFER, rb);
  EXPECT_TRUE(context->renderbufferStorageFromLayer());
  device->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(320, 480);
  FrameAllocations counted;
  {
    ReferenceCountedPointer<AllocDisplay> display(new AllocDisplay());
    display->setCurrent(new midp::Displayable());
    ReferenceCountedPointer<midp::GraphicsGL> g(midp::GraphicsGL::create(display.get(), device.get(), version));
    ReferenceCountedPointer<midp::Font> native(midp::Font::getFont(0, 0, 16));
    ReferenceCountedPointer<midp::OutlineFont> outline(new midp::OutlineFont(native.get()));
    outline->setShadowEnabled(true);
    outline->setShadowOffset(2, 2, 6);
    outline->setColor(0xFFFFFF);
    midp::GlyphAtlas atlas(outline.get(), 40);
    std::vector<ReferenceCountedPointer<midp::String>> texts;
    for (int i = 0; i < 20; ++i) texts.emplace_back(midp::String::fromUtf8("Relationship level " + std::to_string(i * 211)));
    // Texts built each frame (as the HUD's clock is) and lines cut from a longer text (as
    // a dialog's wrapped text is) are drawn beside them.
    ReferenceCountedPointer<midp::StringBuffer> built(new midp::StringBuffer());
    ReferenceCountedPointer<midp::String> paragraph(
        midp::String::fromUtf8("Your Zib is hungry: open the fridge and cook something before bed."));
    int32_t minute = 30;
    auto frame = [&] {
      g->invalidateState();
      g->setColor(0x202020);
      g->fillRect(0, 0, 320, 480);
      for (int i = 0; i < 60; ++i)
        atlas.drawString(g.get(), texts[size_t(i % 20)].get(), (i * 37) % 220, (i * 23) % 460, i % 3 == 0 ? 2 : 0);
      for (int i = 0; i < 4; ++i) {
        built->setLength(0);
        built->append("Monday.  ")->append(int32_t{8 + i})->append(":")->append(int32_t{minute});
        atlas.drawString(g.get(), built.get(), 10, 20 * i, 0);
        atlas.drawSubstring(g.get(), paragraph.get(), 16 * i, 16, 100, 20 * i, 0);
      }
      host::gl::api().glFinish();
    };
    // The software GL driver compiles some fast paths of its own only after a few frames.
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(atlas.cachedCount(), 28);
    alloccount::start();
    for (int i = 0; i < 10; ++i) frame();
    counted.warm = alloccount::stop();
    EXPECT_EQ(atlas.cachedCount(), 28);
    // Each minute brings four new texts; the first minutes fill the cache and make the
    // cells the later ones reuse.
    for (int i = 0; i < 6; ++i, ++minute) frame();
    EXPECT_EQ(atlas.cachedCount(), 39);
    alloccount::start();
    for (int i = 0; i < 10; ++i, ++minute) frame();
    counted.newText = alloccount::stop();
    EXPECT_EQ(atlas.cachedCount(), 39);
    // Each cell keeps its Graphics from string to string: the last frame's last clock text
    // is cached under its own units, before the last wrapped line.
    EXPECT_EQ(midp::textcodec::toUtf8(atlas.cachedKey(37)), "Monday.  11:" + std::to_string(minute - 1));
    g = nullptr;
    display->setCurrent(nullptr);
  }
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
  midp::Font::installPlatform({});
  return counted;
}

TEST(TextDrawCost, WarmFramesAndNewTextsInReusedCellsAllocateNothingOnEitherVersion) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const FrameAllocations counted = frameAllocations(version);
    EXPECT_EQ(counted.warm, 0);
    // A text new to the cache, built in a buffer or cut from a longer text, is measured
    // and drawn into a reused cell from its units: it makes no String either.
    EXPECT_EQ(counted.newText, 0);
  }
}

// Wrapping a dialog's text measures pieces of it: a piece longer than a short string's
// inline buffer, with a letter outside ASCII, is measured without a heap allocation and at
// the width of the same piece as a text of its own.
TEST(TextDrawCost, MeasuringAPieceOfATextAllocatesNothing) {
  midp::FontIPhone::installPlatform();
  {
    ReferenceCountedPointer<midp::Font> font(
        midp::Font::getFont(midp::Font::FACE_SYSTEM, midp::Font::STYLE_PLAIN, 12.0f));
    ReferenceCountedPointer<midp::String> text(midp::String::fromUtf16(u"Le caf\u00e9 de la gare ouvre \u00e0 sept heures"));
    ReferenceCountedPointer<midp::String> piece(midp::String::fromUtf16(u"caf\u00e9 de la gare ouvre"));
    ASSERT_TRUE(font);
    const int32_t alone = font->stringWidth(piece.get());
    const int64_t before = alloccount::threadAllocations();
    const int32_t width = font->substringWidth(text.get(), 3, 21);
    EXPECT_EQ(alloccount::threadAllocations() - before, 0);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, alone);
  }
  midp::Font::installPlatform({});
}

}  // namespace
