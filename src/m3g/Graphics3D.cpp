/*
 * Drives 3D drawing into a bound 2D target: it keeps viewport and camera state, gathers a node
 * tree into a sorted queue and sends the items to the renderer that belongs to the target. State
 * calls store their values and pass them on if a renderer is there at that moment; binding does
 * not send them again, so viewport and camera are set after bindTarget. The scope taken from the
 * camera in setCamera later decides which nodes and meshes are drawn. Graphics3DImpl adds the
 * renderer's own bind and release around the base class's target bookkeeping.
 */
#include "m3g/Graphics3D.h"

#include <algorithm>
#include <atomic>

#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"

namespace midp {

namespace {

std::atomic<Graphics3D::RendererFactory> gGraphics3DRendererFactory{nullptr};

}  // namespace

Graphics3D::Graphics3D() : renderers_(11) {}

Graphics3D::~Graphics3D() = default;

Graphics3D* Graphics3D::getInstance() { return Graphics3DImpl::getInstance(); }

void Graphics3D::setRendererFactory(RendererFactory factory) { gGraphics3DRendererFactory.store(factory); }

Renderer* Graphics3D::getRenderer() const {
  if (!target_) return nullptr;
  return const_cast<Hashtable<Object, Renderer>&>(renderers_).get(target_.get());
}

void Graphics3D::bindTarget(Graphics* target, int32_t hints) {
  if (!target) return;
  target_ = target;
  hints_ = hints;
  // One renderer per target object for the life of the context.
  if (!renderers_.get(target)) {
    RendererFactory factory = gGraphics3DRendererFactory.load();
    ReferenceCountedPointer<Renderer> renderer = factory ? factory(target) : nullptr;
    // A null result is not stored, so the next bind of the same target asks the factory again.
    if (renderer) renderers_.put(target, renderer);
  }
}

void Graphics3D::releaseTarget() { target_ = nullptr; }

void Graphics3D::setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  viewportX_ = x;
  viewportY_ = y;
  viewportWidth_ = width;
  viewportHeight_ = height;
  // The game's landscape screen lies across the portrait framebuffer as the turned 2D
  // screen lays it: the screen's left edge along the framebuffer's top, its top edge along
  // the framebuffer's right side. A screen y measured down from the top is thus a
  // framebuffer x measured in from the right.
  const ScreenAdapter* screen = ScreenAdapter::getInstance();
  // With a screen height of 320, y = 20 and height = 100 give fx = 200. The call below also swaps
  // the sides, because the screen's height runs along the framebuffer's width.
  const int32_t fx = screen ? screen->getScreenHeight() - y - height : y;
  if (Renderer* r = getRenderer()) r->setViewport(fx, x, height, width);
}

void Graphics3D::setCamera(Camera* camera, Transform* cameraToWorld) {
  camera_ = camera;
  if (cameraToWorld) {
    cameraTransform_.set(cameraToWorld);
    viewTransform_.set(cameraToWorld);
    // The view matrix takes world to camera, the inverse of the transform passed in; getCamera
    // hands back the uninverted one.
    viewTransform_.invertAffine();
  } else {
    cameraTransform_.setIdentity();
    viewTransform_.setIdentity();
  }
  if (camera) {
    // This takes a copy of the projection, so later changes to the camera's parameters show only
    // after another setCamera.
    camera->getProjection(&projection_);
    cameraScope_ = camera->getScope();
  } else {
    projection_.setIdentity();
    // All bits set: without a camera any nonzero scope passes the tests in render and renderNode.
    cameraScope_ = -1;
  }
  if (Renderer* r = getRenderer()) r->setCamera(&projection_, &viewTransform_);
}

Camera* Graphics3D::getCamera(Transform* out) {
  if (out) out->set(&cameraTransform_);
  return camera_;
}

void Graphics3D::clear(Background* background) {
  if (viewportWidth_ == 0 || viewportHeight_ == 0) return;
  if (Renderer* r = getRenderer()) r->clear(background);
}

void Graphics3D::render(World* world) {
  if (!world) return;
  Camera* camera = world->getActiveCamera();
  // When the camera has no transform to this world, the call ends before the clear and the target
  // keeps its contents.
  if (!camera || !camera->getTransformTo(world, &worldCameraTransform_)) return;
  // Must come before renderNode, which collects and filters by the cameraScope_ set here.
  setCamera(camera, &worldCameraTransform_);
  clear(world->getBackground());
  renderNode(world, nullptr);
}

void Graphics3D::renderNode(Node* node, Transform* transform) {
  queue_.clear();
  Renderer* r = getRenderer();
  // The queue was emptied above, so a skipped frame leaves no items of an earlier one behind.
  if (r && !r->drawsPixels()) return;
  queue_.collect(node, transform, cameraScope_);
  queue_.sort();
  for (const RenderItem& item : queue_.items()) {
    if (!r) break;
    if ((item.node->getScope() & cameraScope_) == 0 || !item.appearance) continue;
    const float alpha = item.node->getAlphaFactor();
    // Each push is matched by the pop at the end of the loop body, so one item's transform does
    // not carry into the next. Any new early exit has to stay above this line.
    r->pushTransform(item.transform);
    if (item.skinned) {
      auto* skinned = static_cast<SkinnedMesh*>(item.node);
      // The palette is computed here, per drawn item, so skinned meshes that were filtered out
      // above cost no bone work.
      r->renderSkinned(item.vertexBuffer, skinned->getBoneIndices(), skinned->getBoneWeights(),
                       skinned->computePalette(), item.indexBuffer, item.appearance, alpha);
    } else {
      r->render(item.vertexBuffer, item.indexBuffer, item.appearance, alpha);
    }
    r->popTransform();
  }
  queue_.clear();
}

void Graphics3D::render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, Transform* transform,
                        int32_t scope, float alpha) {
  if ((scope & cameraScope_) == 0) return;
  Renderer* r = getRenderer();
  if (!r) return;
  r->pushTransform(transform);
  r->render(vertices, indices, appearance, alpha);
  r->popTransform();
}

// ---- Graphics3DImpl

Graphics3DImpl* Graphics3DImpl::getInstance() {
  // Created on first use and held for the life of the process.
  static Graphics3DImpl* instance = [] {
    auto* g = new Graphics3DImpl();
    g->addRef();
    return g;
  }();
  return instance;
}

void Graphics3DImpl::bindTarget(Graphics* target, int32_t hints) {
  // The base call goes first: getRenderer looks the renderer up by the target that this call
  // stores and creates the renderer if needed.
  Graphics3D::bindTarget(target, hints);
  if (!target) return;
  Renderer* r = getRenderer();
  ScreenAdapter* screen = ScreenAdapter::getInstance();
  // Height is passed as width because the framebuffer is portrait while the screen is landscape.
  if (r && screen) r->bindTarget(screen->getScreenHeight(), screen->getScreenWidth());
}

void Graphics3DImpl::releaseTarget() {
  if (Graphics* target = getTarget()) {
    if (Renderer* r = getRenderer()) r->releaseTarget();
    target->invalidateState();
  }
  // Last, because it clears the target that getTarget and getRenderer depend on above.
  Graphics3D::releaseTarget();
}

}  // namespace midp
