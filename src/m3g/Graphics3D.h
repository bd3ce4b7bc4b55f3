#pragma once
// The 3D rendering context: binds a 2D drawing target, keeps the viewport and the
// camera, turns node trees into the sorted render queue and hands each item to the
// target's Renderer, the drawing back-end that the GL back-ends implement.
#include <cstdint>

#include "m3g/RenderQueue.h"
#include "m3g/Transform.h"
#include "runtime/Hashtable.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace midp {

class Appearance;
class Background;
class Camera;
class Graphics;
class IndexBuffer;
class Node;
class VertexArray;
class VertexBuffer;
class World;

// The drawing back-end of one target.
class Renderer : public Object {
 public:
  Class* getClass() override { return new NamedClass("javax.microedition.m3g.renderer.Renderer"); }

  // projection × view becomes the camera matrix; the model matrix stack is reset.
  virtual void setCamera(const Transform* projection, const Transform* view) = 0;
  // Pushes the model matrix stack and multiplies the new top on the right by t.
  virtual void pushTransform(const Transform* t) = 0;
  virtual void popTransform() = 0;
  // In the framebuffer's axes.
  virtual void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void clear(Background* background) = 0;
  // A newly bound target of this size; all cached drawing state is reset.
  virtual void bindTarget(int32_t width, int32_t height) = 0;
  virtual void releaseTarget() = 0;
  virtual void render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, float alpha) = 0;
  virtual void renderSkinned(VertexBuffer* vertices, VertexArray* boneIndices, VertexArray* boneWeights,
                             const array<Transform*>& boneMatrices, IndexBuffer* indices, Appearance* appearance,
                             float alpha) = 0;
  // False while the target leaves out every draw (a frame nobody sees): a tree's meshes are
  // then neither gathered nor sent. What is drawn depends only on the tree, and the cached
  // drawing state starts afresh at each bindTarget, so the frames drawn afterwards are the same.
  virtual bool drawsPixels() const { return true; }
};

class Graphics3D : public Object {
 public:
  // Hint stored by bindTarget(Graphics).
  static constexpr int32_t kDefaultHints = 32;

  Graphics3D();
  ~Graphics3D() override;
  Class* getClass() override { return new NamedClass("javax.microedition.m3g.Graphics3D"); }

  // The one context of the process (a Graphics3DImpl).
  static Graphics3D* getInstance();

  // How a bound target's renderer is made: the GL 2D back-ends create theirs. Until a
  // factory is installed, targets get no renderer and the calls below draw nothing.
  using RendererFactory = Renderer* (*)(Graphics* target);
  static void setRendererFactory(RendererFactory factory);

  // Virtual operations, in this order after those of Object.
  virtual void render(VertexBuffer* vertices, IndexBuffer* indices, Appearance* appearance, Transform* transform,
                      int32_t scope, float alpha);
  // In the game's landscape screen coordinates (y down from the screen's top); the renderer
  // gets the rectangle where the turned 2D screen shows it on the portrait framebuffer.
  virtual void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
  virtual void setCamera(Camera* camera, Transform* cameraToWorld);
  virtual void clear(Background* background);
  virtual Camera* getCamera(Transform* out);
  virtual void releaseTarget();
  virtual void bindTarget(Graphics* target, int32_t hints);

  void bindTarget(Graphics* target) { bindTarget(target, kDefaultHints); }
  Graphics* getTarget() const { return target_; }
  Renderer* getRenderer() const;
  int32_t getHints() const { return hints_; }
  int32_t getViewportX() const { return viewportX_; }
  int32_t getViewportY() const { return viewportY_; }
  int32_t getViewportWidth() const { return viewportWidth_; }
  int32_t getViewportHeight() const { return viewportHeight_; }

  void render(World* world);
  void renderNode(Node* node, Transform* transform);

  // The queue of the last renderNode (emptied after drawing; kept for its storage).
  const RenderQueue& getRenderQueue() const { return queue_; }

 private:
  ReferenceCountedPointer<Camera> camera_;
  int32_t cameraScope_ = -1;
  Transform cameraTransform_;
  Transform viewTransform_;
  Transform projection_;
  ReferenceCountedPointer<Graphics> target_;
  int32_t hints_ = 0;
  int32_t viewportX_ = 0, viewportY_ = 0, viewportWidth_ = 0, viewportHeight_ = 0;
  Hashtable<Object, Renderer> renderers_;
  Transform worldCameraTransform_;
  RenderQueue queue_;
};

class Graphics3DImpl : public Graphics3D {
 public:
  static Graphics3DImpl* getInstance();
  // The base binding, then the renderer starts on the framebuffer (shorter side, longer side).
  void bindTarget(Graphics* target, int32_t hints) override;
  // Ends drawing into the target and makes the 2D back-end set up its state again.
  void releaseTarget() override;
  using Graphics3D::bindTarget;
};

}  // namespace midp
