/*
 * Draws one flat-coloured rectangle over the current frame by rendering a private scene of world,
 * parallel camera and a single quad. The constructor builds that scene once and keeps raw pointers
 * into it, so the blending and colour setters edit the live scene and show at the next render. Set
 * a viewport before rendering, as it starts out 0 x 0.
 */
#include "game/assets/QuadOverlay.h"

#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"

namespace midp {

QuadOverlay::QuadOverlay() {
  Appearance* appearance = new Appearance();
  CompositingMode* compositing = new CompositingMode();
  // With threshold 0 and both depth switches off, no pixel of the quad is rejected and the depth
  // buffer stays as it was.
  compositing->setAlphaThreshold(0.0f);
  compositing->setDepthTestEnable(false);
  compositing->setDepthWriteEnable(false);
  appearance->setCompositingMode(compositing);

  static const int16_t kCorners[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  VertexArray* positions = new VertexArray(4, 3, VertexArray::SHORT);
  positions->setShorts(0, 4, kCorners);
  VertexBuffer* vertices = new VertexBuffer();
  vertices->setPositionsRaw(positions, nullptr, 1.0f);

  array<int32_t> strips(1);
  strips[0] = 4;
  TriangleStripArray* strip = new TriangleStripArray(0, strips);
  Mesh* mesh = new Mesh(vertices, strip, appearance);

  World* world = new World();
  Camera* camera = new Camera();
  // A view of height 1 spans -0.5 to 0.5, so the quad from -1 to 1 overfills it.
  camera->setParallel(1.0f, 1.0f, -1.0f, 1.0f);
  world->addChild(camera);
  world->setActiveCamera(camera);
  Background* background = new Background();
  // Without these two switches, rendering the world would clear the frame the quad is to blend
  // over.
  background->setColorClearEnable(false);
  background->setDepthClearEnable(false);
  world->setBackground(background);
  world->addChild(mesh);

  world_ = world;
  compositing_ = compositing;
  vertices_ = vertices;
}

QuadOverlay::~QuadOverlay() = default;

void QuadOverlay::setBlending(int32_t mode) { compositing_->setBlending(mode); }

int32_t QuadOverlay::getBlending() const { return compositing_->getBlending(); }

void QuadOverlay::setColor(int32_t argb) { vertices_->setDefaultColor(argb); }

int32_t QuadOverlay::getColor() const { return vertices_->getDefaultColor(); }

void QuadOverlay::render(Graphics* g) {
  Graphics3D* g3d = Graphics3D::getInstance();
  g3d->bindTarget(g);
  g3d->setViewport(viewportX_, viewportY_, viewportWidth_, viewportHeight_);
  g3d->render(world_.get());
  g3d->releaseTarget();
}

}  // namespace midp
