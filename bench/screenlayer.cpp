// A GL frame (clear, a few hundred triangles, present, finish) with and without the screen
// layer's present hook: the layer with nothing visible, with an alert that does not
// change (composite only), and with a label whose text changes every frame (redraw of
// its rectangle, upload, composite).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BareDraw.h"
#include "host/gl/Context.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScreenLayer.h"

namespace {

// Times one rendered frame for two GL versions and four layer cases, all through a single function
// that both benchmark entry points call. The context comes first because the GL calls and the
// layer's attach need it. The view tree is built the same way in every case, and the case only
// decides whether a layer is attached and what it has to show. The timed loop changes the label if
// asked, draws the triangles, presents and waits for the GL to finish.
constexpr int kW = 320, kH = 568;
// The order matters: the benchmark argument is cast straight to this type, so argument 2 selects
// Alert. Keep it in step with DenseRange(0, 3).
enum class LayerCase { None, Empty, Alert, ChangingLabel };

void screenLayerFrame(benchmark::State& state, int version, LayerCase which) {
  auto context = host::gl::Context::create(version);
  if (!context || !context->makeCurrent()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  context->setLayer({kW, kH, host::gl::ColorFormat::RGBA8});
  if (!context->makeLayerFramebuffer(true)) {
    state.SkipWithError("no layer framebuffer");
    return;
  }
  const host::gl::Api& gl = host::gl::api();
  // The game's stand-in: 300 small triangles through client arrays.
  std::vector<float> triangles;
  // A grid of 20 columns and 15 rows: i = 299 gives column 19 and row 14, so x = 0.9 and y = 0.82.
  // The far corners reach 0.98 and 0.92, still inside clip space.
  for (int i = 0; i < 300; ++i) {
    const float x = -1 + (i % 20) * 0.1f, y = -1 + (i / 20) * 0.13f;
    triangles.insert(triangles.end(), {x, y, x + 0.08f, y, x, y + 0.1f});
  }
  GLuint program = 0;
  if (version == 2) {
    const char* vs = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(0.2, 0.6, 0.3, 1.0); }";
    program = benchbare::linkProgram(vs, fs);
  }
  // Sets the viewport, colours and vertex source again on each call, so the draw does not depend
  // on what the previous present left bound.
  auto drawGame = [&] {
    gl.glViewport(0, 0, kW, kH);
    gl.glClearColor(0.1f, 0.1f, 0.4f, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (version == 1) {
      gl.glEnableClientState(GL_VERTEX_ARRAY);
      gl.glVertexPointer(2, GL_FLOAT, 0, triangles.data());
      gl.glColor4f(0.2f, 0.6f, 0.3f, 1);
    } else {
      gl.glUseProgram(program);
      gl.glEnableVertexAttribArray(0);
      gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangles.data());
    }
    // Two floats per vertex: 300 triangles give 1800 floats, hence 900 vertices.
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(triangles.size() / 2));
  };

  // The reset is static, not tied to one alert, so it runs before and after the benchmark to keep
  // an alert of one run out of the next.
  host::uikit::AlertView::resetForTesting();
  auto window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, kW, kH});
  auto glView = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, kW, kH});
  glView->setGLSurface(true);
  window->addSubview(glView);
  auto label = std::make_shared<host::uikit::Label>(host::uikit::Rect{10, 10, 120, 24}, "0");
  std::shared_ptr<host::uikit::AlertView> alert;
  std::unique_ptr<host::uikit::ScreenLayer> layer;
  if (which != LayerCase::None) {
    layer = std::make_unique<host::uikit::ScreenLayer>(host::uikit::Rect{0, 0, kW, kH}, kW, kH);
    layer->setRoot(window);
    layer->attach(*context);
  }
  if (which == LayerCase::Alert) {
    alert = std::make_shared<host::uikit::AlertView>("Warning", "Not enough memory to save your game.", nullptr, "OK");
    alert->show();
  }
  if (which == LayerCase::ChangingLabel) glView->addSubview(label);
  int frame = 0;
  for (auto _ : state) {
    // The label starts at "0" and the counter is raised before use, so even the first timed frame
    // is a change.
    if (which == LayerCase::ChangingLabel) label->setText(std::to_string(++frame));
    drawGame();
    context->presentRenderbuffer();
    // Waits inside the iteration, so the GL work of both the draw and the present is timed.
    gl.glFinish();
  }
  // A value for the whole run, not divided by the iterations, and read before the layer is
  // destroyed.
  if (layer) state.counters["uploads"] = double(layer->compositor().uploads());
  // The layer is attached to the context, so it goes while that context still exists and is
  // current.
  layer.reset();
  host::uikit::AlertView::resetForTesting();
  host::gl::Context::clearCurrent();
}

void BM_ScreenLayerFrame_GLES1(benchmark::State& s) { screenLayerFrame(s, 1, LayerCase(s.range(0))); }
void BM_ScreenLayerFrame_GLES2(benchmark::State& s) { screenLayerFrame(s, 2, LayerCase(s.range(0))); }

}  // namespace

// case: 0 no layer code, 1 layer with nothing visible, 2 unchanged alert, 3 label changing.
BENCHMARK(BM_ScreenLayerFrame_GLES1)->ArgName("case")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScreenLayerFrame_GLES2)->ArgName("case")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
