// One 3D frame at 480 x 320 (portrait framebuffer 320 x 480) on each M3G renderer, on a
// headless EGL context: a skinned model posed by its animation plus a static copy of the
// same geometry, swept over the model's triangle count (2500: a frame of about 5000).
// Beside it, a bare GL program draws the same triangles through the world's camera (the
// model in its rest pose, one colour, no texture, depth-tested) on the same context; the
// "ratio" counter is the renderer's frame over the bare frame. A second baseline draws the
// same triangles in the same state: one frame's draws as the renderer handed them to GL
// (its textures, blending, depth, culling, matrices and vertex data of that frame), issued
// again with raw GL calls and no scene work; "same_state_ratio" is the renderer's frame
// over it, and "same_state_diff" counts the pixels where it differs from the frame it was
// taken from (any fails the benchmark). All end with glFinish so the GL's share is
// counted; any frame lighting no pixel fails the benchmark. With ZIBS_BENCH_PICTURES set
// to a folder, the frame and its same-state draw are written there as PNGs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BareDraw.h"
#include "FramePixels.h"
#include "FrameReplay.h"
#include "host/gl/Context.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Loader.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"
#include "render/GLES.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/Display.h"
#include "runtime/ScreenAdapter.h"

namespace m3grender_bench {

using midp::ReferenceCountedPointer;

constexpr int kFbW = 320, kFbH = 480;
// The model's animation loops in 2000 ms; frames advance it 16 ms: the same-state draw
// keeps a whole loop of frames.
constexpr int kLoopFrames = 125;

class M3GBenchDisplay : public midp::Display {
 public:
  M3GBenchDisplay() : Display(kFbW, kFbH) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

void m3gFrame(benchmark::State& state, int version) {
  auto context = host::gl::Context::create(version);
  if (!context) {
    state.SkipWithError("no headless GL context");
    return;
  }
  context->setLayer({kFbW, kFbH, host::gl::ColorFormat::RGBA8});
  if (!context->makeCurrent()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  if (!context->makeLayerFramebuffer(true)) {
    state.SkipWithError("no layer framebuffer");
    return;
  }
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                            : static_cast<GLES*>(GLES2Device::create()));
  midp::registerTextureDeleteDevice(device.get());
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(kFbW, kFbH);
  {
    ReferenceCountedPointer<M3GBenchDisplay> display(new M3GBenchDisplay());
    ReferenceCountedPointer<midp::GraphicsGL> graphics(
        midp::GraphicsGL::create(display.get(), device.get(), version));

    std::vector<uint8_t> bytes;
    std::string error;
    if (!m3gw::writeDocument(m3gw::skinnedModelDocument(static_cast<int>(state.range(0)), 8), bytes,
                             &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto roots = midp::Loader::load(bytes.data(), bytes.size());
    ReferenceCountedPointer<midp::World> world;
    for (int32_t i = 0; i < roots.length; ++i)
      if (roots[i] && roots[i]->getType() == midp::Object3D::TYPE_WORLD)
        world = static_cast<midp::World*>(roots[i].get());
    midp::Mesh* model = world ? midp::Mesh::cast(world->find(1)) : nullptr;
    if (!model) {
      state.SkipWithError("the model did not load");
      return;
    }
    // The static copy: the same vertices and strips as a plain mesh beside the model.
    ReferenceCountedPointer<midp::Mesh> copy(
        new midp::Mesh(model->getVertexBuffer(), model->getIndexBuffer(0), model->getAppearance(0)));
    copy->setTranslation(0, -6, -4);
    world->addChild(copy.get());
    if (auto* camera = world->getActiveCamera())
      camera->setPerspective(60, float(kFbW) / float(kFbH), 1, 100);
    benchbare::BareGL bare;
    bare.build(version);
    midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
    int32_t time = 0;
    auto frame = [&] {
      world->animate(time += 16);
      g3d->bindTarget(graphics.get());
      g3d->setViewport(0, 0, kFbH, kFbW);
      g3d->render(world.get());
      g3d->releaseTarget();
      host::gl::api().glFinish();
    };
    frame();
    const int64_t lit = benchpixels::litPixels(kFbW, kFbH);
    // The camera and the meshes' places as the first frame left them.
    benchbare::CameraMatrices camera;
    std::vector<benchbare::BareMesh> meshes;
    int64_t triangles = 0;
    if (!benchbare::cameraMatrices(world.get(), camera)) {
      state.SkipWithError("the world has no camera");
      if (bare.program) host::gl::api().glDeleteProgram(bare.program);
      return;
    }
    benchbare::collectMeshes(world.get(), camera, meshes, triangles);
    bare.draw(version, device.get(), meshes, kFbW, kFbH);
    const int64_t bareLit = benchpixels::litPixels(kFbW, kFbH);
    // The same-state draw, a loop of frames from one that follows a bare draw as each timed one does.
    benchreplay::SameStateDraw same;
    same.take(frame, kLoopFrames, kFbW, kFbH,
              "m3g-es" + std::to_string(version) + "-" + std::to_string(state.range(0)));
    if (!same.taken)
      state.SkipWithError(("the same-state draw could not be taken: " + same.error).c_str());
    else if (same.diff != 0)
      state.SkipWithError(
          ("the same-state draw differs from its frame in " + std::to_string(same.diff) + " pixels").c_str());
    else if (lit == 0 || bareLit == 0 || same.lit == 0)
      state.SkipWithError(lit == 0       ? "the frame drew nothing"
                          : bareLit == 0 ? "the bare frame drew nothing"
                                         : "the same-state frame drew nothing");
    double rendererSeconds = 0, bareSeconds = 0, sameSeconds = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      frame();
      rendererSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();
      // Right after a frame: the same-state draw starts from the state a frame leaves.
      const auto sameStart = std::chrono::steady_clock::now();
      same.run();
      sameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - sameStart).count();
      const auto bareStart = std::chrono::steady_clock::now();
      bare.draw(version, device.get(), meshes, kFbW, kFbH);
      bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
      state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["lit"] = static_cast<double>(lit);
    state.counters["bare_lit"] = static_cast<double>(bareLit);
    state.counters["bare_us"] = iterations > 0 ? bareSeconds / iterations * 1e6 : 0;
    state.counters["ratio"] = bareSeconds > 0 ? rendererSeconds / bareSeconds : 0;
    same.report(state, rendererSeconds, sameSeconds);
    if (bare.program) host::gl::api().glDeleteProgram(bare.program);
    graphics = nullptr;
  }
  midp::FlushTextureDeletes();
  midp::registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

void BM_M3GFrame_GLES1(benchmark::State& state) { m3gFrame(state, 1); }
void BM_M3GFrame_GLES2(benchmark::State& state) { m3gFrame(state, 2); }
BENCHMARK(BM_M3GFrame_GLES1)
    ->ArgName("model_triangles")
    ->Arg(2500)
    ->Arg(625)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_M3GFrame_GLES2)
    ->ArgName("model_triangles")
    ->Arg(2500)
    ->Arg(625)
    ->Arg(1250)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace m3grender_bench
