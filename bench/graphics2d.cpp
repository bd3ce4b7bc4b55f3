// One 2D frame of 200 text draws (glyph atlas over an outline font, cache warm) and 200
// image draws (drawRegion of a 16 x 16 image) on each GL back-end, on a headless EGL
// context, 320 x 480. Each frame starts with a full-screen clear by fillRect and ends with
// glFinish so the GL's share is counted. The text-only run also times, in the same run, a
// frame of 200 image draws of the text cells' sizes (regions of one image): "ratio" is the
// text frame over that frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FramePixels.h"
#include "host/gl/Context.h"
#include "render/FontIPhone.h"
#include "render/GLES.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GlyphAtlas.h"
#include "render/GraphicsCG.h"
#include "render/GraphicsGLES1.h"
#include "render/GraphicsGLES2.h"
#include "render/ImageIPhone.h"
#include "render/OutlineFont.h"
#include "runtime/Display.h"
#include "runtime/Displayable.h"
#include "runtime/Font.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

namespace graphics2d_bench {

using midp::ReferenceCountedPointer;

constexpr int kW = 320, kH = 480;
constexpr int kDrawsPerKind = 200;
// With 200 draws over 20 strings, each string is drawn ten times a frame.
constexpr int kDistinctStrings = 20;

// Painting on request does nothing here: the benchmark issues its frames itself.
class BenchDisplay : public midp::Display {
 public:
  BenchDisplay() : Display(kW, kH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

// parts: 3 = text and images (the frame), 1 = the text draws only, 2 = the image draws only.
void graphics2DFrame(benchmark::State& state, int version) {
  const int parts = int(state.range(0));
  auto context = host::gl::Context::create(version);
  if (!context || !context->makeCurrent()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  midp::FontIPhone::installPlatform();
  midp::ImageIPhone::installPlatform();
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device;
  if (version == 1)
    device.reset(GLES1Device::create());
  else
    device.reset(GLES2Device::create());
  midp::registerTextureDeleteDevice(device.get());
  context->setLayer({kW, kH, host::gl::ColorFormat::RGBA8});
  GLuint fb = 0, rb = 0;
  device->genFramebuffers(1, &fb);
  device->bindFramebuffer(GL_FRAMEBUFFER, fb);
  device->genRenderbuffers(1, &rb);
  device->bindRenderbuffer(GL_RENDERBUFFER, rb);
  // The storage comes from the layer and goes to the bound renderbuffer, so setLayer and
  // bindRenderbuffer have to come first.
  if (!context->renderbufferStorageFromLayer()) {
    state.SkipWithError("no layer storage");
    return;
  }
  device->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kW, kH);
  const auto& gl = host::gl::api();
  {
    // This block holds what draws through the device, so that it is all destroyed before the
    // device and the context are.
    ReferenceCountedPointer<BenchDisplay> display(new BenchDisplay());
    display->setCurrent(new midp::Displayable());
    ReferenceCountedPointer<midp::GraphicsGL> g;
    // The casts hold because the same version chose the device's class above.
    if (version == 1)
      g = midp::GraphicsGLES1::create(display.get(), static_cast<GLES1Device*>(device.get()));
    else
      g = midp::GraphicsGLES2::create(display.get(), static_cast<GLES2Device*>(device.get()));

    ReferenceCountedPointer<midp::Font> native(midp::Font::getFont(0, 0, 16));
    ReferenceCountedPointer<midp::OutlineFont> outline(new midp::OutlineFont(native.get()));
    outline->setColor(0xFFFFFF);
    midp::GlyphAtlas atlas(outline.get(), 64);
    std::vector<ReferenceCountedPointer<midp::String>> texts;
    // The factor keeps the strings distinct, from "Score 0" to "Score 2603"; the cache check below
    // relies on there being twenty different ones.
    for (int i = 0; i < kDistinctStrings; ++i)
      texts.emplace_back(midp::String::fromUtf8("Score " + std::to_string(i * 137)));

    ReferenceCountedPointer<midp::ImageIPhone> image(new midp::ImageIPhone(16, 16));
    {
      std::unique_ptr<midp::GraphicsCG> cg(midp::GraphicsCG::create(image.get()));
      cg->setColor(0xFF8000);
      cg->fillRect(0, 0, 16, 16);
      cg->setColor(0x0080FF);
      cg->fillRect(4, 4, 8, 8);
    }
    image->invalidate();
    // One image as large as the largest cell, drawn in regions of each cell's size.
    ReferenceCountedPointer<midp::ImageIPhone> sized(new midp::ImageIPhone(256, 64));
    {
      std::unique_ptr<midp::GraphicsCG> cg(midp::GraphicsCG::create(sized.get()));
      cg->setColor(0x80FF80);
      cg->fillRect(0, 0, 256, 64);
    }
    sized->invalidate();
    std::vector<std::pair<int32_t, int32_t>> cellSizes;
    // Clamped to the 256 x 64 image, so that no region reaches outside it.
    for (const auto& text : texts)
      cellSizes.emplace_back(std::min(256, outline->stringWidth(text.get())), std::min(64, outline->getHeight()));

    // parts is read as two bits: 1 lets the text loop run, 2 the image loop, 3 both. The clear and
    // glFinish happen in each case.
    auto frame = [&] {
      g->invalidateState();
      g->setColor(0x000000);
      g->fillRect(0, 0, kW, kH);
      // Starting points are spread by remainders and leave 100 pixels to the right edge and 20 to
      // the bottom: draw 10 lands at 370 % 220 = 150, 230 % 460 = 230.
      for (int i = 0; i < kDrawsPerKind && (parts & 1); ++i)
        atlas.drawString(g.get(), texts[i % kDistinctStrings].get(), (i * 37) % (kW - 100), (i * 23) % (kH - 20), 0);
      // The remainders keep the whole 16 x 16 image on screen: draw 20 lands at 580 % 304 = 276,
      // 620 % 464 = 156.
      for (int i = 0; i < kDrawsPerKind && (parts & 2); ++i)
        g->drawRegion(image.get(), 0, 0, 16, 16, 0, (i * 29) % (kW - 16), (i * 31) % (kH - 16), 0);
      gl.glFinish();
    };
    // Warms the atlas: every string rendered and uploaded once.
    g->invalidateState();
    // Done whatever parts says, so the cached count checked below holds for the image-only run as
    // well.
    for (const auto& text : texts) atlas.drawString(g.get(), text.get(), 0, 0, 0);
    frame();
    // Counted before sizedFrame() paints over the framebuffer, and outside the timed loop.
    const int64_t lit = benchpixels::litPixels(kW, kH);
    // SkipWithError does not leave the function. The timed loop then makes no iterations, and
    // control still reaches the clean-up at the end.
    if (atlas.cachedCount() != kDistinctStrings) state.SkipWithError("atlas did not cache every string");
    if (lit == 0) state.SkipWithError("the frame drew nothing");
    // Matches the text loop draw for draw, with the same count, positions and cell sizes, so that
    // the ratio compares the way of drawing rather than the area covered.
    auto sizedFrame = [&] {
      g->invalidateState();
      g->setColor(0x000000);
      g->fillRect(0, 0, kW, kH);
      for (int i = 0; i < kDrawsPerKind; ++i) {
        const auto& size = cellSizes[size_t(i % kDistinctStrings)];
        g->drawRegion(sized.get(), 0, 0, size.first, size.second, 0, (i * 37) % (kW - 100), (i * 23) % (kH - 20), 0);
      }
      gl.glFinish();
    };
    // One untimed run, so that first-use work on the sized image stays out of the measurements,
    // and its pixels can be checked.
    sizedFrame();
    const int64_t sizedLit = benchpixels::litPixels(kW, kH);
    if (sizedLit == 0) state.SkipWithError("the image frame drew nothing");
    double frameSeconds = 0, sizedSeconds = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      frame();
      frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Only the text-only run has the image frame to compare with; the others go straight to the
      // next iteration.
      if (parts != 1) continue;
      // The benchmark's own time must cover frame() alone, so its timer is stopped while the image
      // frame is timed by hand. Alternating the two frames exposes both to the same changes in
      // machine load.
      state.PauseTiming();
      const auto sizedStart = std::chrono::steady_clock::now();
      sizedFrame();
      sizedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sizedStart).count();
      state.ResumeTiming();
    }
    // Without iterations the averages would divide by zero. As an example, 10 iterations with
    // 0.003 s of text frames and 0.002 s of image frames give images_us 200 and ratio 1.5.
    if (parts == 1 && state.iterations() > 0) {
      state.counters["images_us"] = sizedSeconds / double(state.iterations()) * 1e6;
      state.counters["ratio"] = sizedSeconds > 0 ? frameSeconds / sizedSeconds : 0;
    }
    // A frame counts as 400 items when both kinds are drawn and 200 when only one is.
    state.SetItemsProcessed(state.iterations() * (parts == 3 ? 2 : 1) * kDrawsPerKind);
    state.counters["cached"] = atlas.cachedCount();
    state.counters["lit"] = static_cast<double>(lit);
    state.counters["images_lit"] = static_cast<double>(sizedLit);

    g = nullptr;
    display->setCurrent(nullptr);
  }
  // The order matters: the images and the atlas have gone with the block above, and pending
  // texture deletes are flushed while the device is still registered and the context current. Only
  // then is the device unregistered and destroyed, and the context cleared last.
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

void BM_Graphics2DFrame_GLES1(benchmark::State& state) { graphics2DFrame(state, 1); }
void BM_Graphics2DFrame_GLES2(benchmark::State& state) { graphics2DFrame(state, 2); }
// Runs both kinds, then text only, then images only; images_us and ratio appear just for parts 1.
BENCHMARK(BM_Graphics2DFrame_GLES1)->ArgName("parts")->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Graphics2DFrame_GLES2)->ArgName("parts")->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace graphics2d_bench
