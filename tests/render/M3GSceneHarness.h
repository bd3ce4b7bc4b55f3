#pragma once
// Loads the M3G writer's render scenes through the game's loader and draws them through
// Graphics3D onto a GL back-end, headless (EGL on Mesa) or over the recording GL.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GraphicsGLTestScene.h"
#include "host/gl/Context.h"
#include "host/gl/FrameSink.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/Loader.h"
#include "m3g/VertexBuffer.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/ScreenAdapter.h"

namespace m3g_scene {

using midp::ReferenceCountedPointer;

// The portrait framebuffer of the pictures.
constexpr int kFbW = 64, kFbH = 96;

// Short positions of a quad over -1..1 in x and y, corners in strip order, unscaled.
inline void setQuadPositions(midp::VertexBuffer* vb) {
  ReferenceCountedPointer<midp::VertexArray> pos(new midp::VertexArray(4, 3, midp::VertexArray::SHORT));
  const int16_t p[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  pos->setShorts(0, 4, p);
  const float bias[3] = {0, 0, 0};
  vb->setPositionsRaw(pos.get(), bias, 1.0f);
}

// The scene's World, with the background and fog that files do not carry.
inline ReferenceCountedPointer<midp::World> loadScene(m3gw::RenderScene scene) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(m3gw::writeDocument(m3gw::renderSceneDocument(scene), bytes, &error)) << error;
  const auto roots = midp::Loader::load(bytes.data(), bytes.size());
  ReferenceCountedPointer<midp::World> world;
  for (int32_t i = 0; i < roots.length; ++i)
    if (roots[i] && roots[i]->getType() == midp::Object3D::TYPE_WORLD)
      world = static_cast<midp::World*>(roots[i].get());
  EXPECT_TRUE(world) << m3gw::renderSceneName(scene) << " has no world";
  if (!world) return world;
  ReferenceCountedPointer<midp::Background> background(new midp::Background());
  background->setColor(static_cast<int32_t>(0xFF182030u));
  world->setBackground(background);
  if (auto* fogged = midp::Appearance::cast(world->find(900))) {
    ReferenceCountedPointer<midp::Fog> fog(new midp::Fog());
    fog->setLinear(8.0f, 40.0f);
    fog->setColor(0xA0B0C0);
    fogged->setFog(fog);
  }
  return world;
}

// One frame of the world at a time through Graphics3D, onto the framebuffer of the target.
inline void drawWorld(midp::Graphics* target, midp::World* world, int32_t time) {
  world->animate(time);
  midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
  g3d->bindTarget(target);
  g3d->setViewport(0, 0, kFbH, kFbW);  // landscape across the portrait framebuffer
  g3d->render(world);
  g3d->releaseTarget();
}

// A headless context of a GL version with a colour and depth framebuffer, the device and
// the 2D back-end the renderer is created from.
struct HeadlessTarget {
  std::unique_ptr<host::gl::Context> context;
  std::unique_ptr<GLES> device;
  ReferenceCountedPointer<midp::Display> display;
  ReferenceCountedPointer<midp::GraphicsGL> graphics;

  // shown: the display the 2D back-end draws for (its size and turn); a plain one if null.
  // idiom: the device's kind, 0 a phone, 1 a tablet.
  explicit HeadlessTarget(int version, int width = kFbW, int height = kFbH, midp::Display* shown = nullptr,
                          int idiom = 0)
      : display(shown ? shown : new gl2d_test::TestDisplay()) {
    context = host::gl::Context::create(version);
    if (!context) return;
    context->setLayer({width, height, host::gl::ColorFormat::RGBA8});
    if (!context->makeCurrent()) return;
    context->frameSink().setCapture(true);
    EXPECT_TRUE(context->makeLayerFramebuffer(true));
    midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
    if (version == 1)
      device.reset(GLES1Device::create());
    else
      device.reset(GLES2Device::create());
    midp::registerTextureDeleteDevice(device.get());
    midp::ScreenAdapter::setMainScreen(1.0f, idiom);
    midp::ScreenAdapter::create(width, height);
    graphics = midp::GraphicsGL::create(display.get(), device.get(), version);
  }

  ~HeadlessTarget() {
    graphics = nullptr;
    midp::FlushTextureDeletes();
    midp::registerTextureDeleteDevice(nullptr);
    device.reset();
    host::gl::Context::clearCurrent();
  }

  bool ok() const { return context && device && graphics; }

  host::gl::FrameImage present() {
    host::gl::api().glFinish();
    EXPECT_TRUE(context->presentRenderbuffer());
    return context->frameSink().lastFrame();
  }
};

}  // namespace m3g_scene
