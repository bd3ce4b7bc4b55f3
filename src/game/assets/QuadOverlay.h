#pragma once
// Covers a rectangle of the screen with one flat colour blended over the frame, through a
// tiny 3D scene of its own (world, parallel camera, one quad): the fades between scenes,
// the dimming behind dialogs and coloured overlays.
#include <cstdint>

#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class CompositingMode;
class Graphics;
class VertexBuffer;
class World;

class QuadOverlay {
 public:
  QuadOverlay();
  virtual ~QuadOverlay();
  QuadOverlay(const QuadOverlay&) = delete;
  QuadOverlay& operator=(const QuadOverlay&) = delete;

  void setViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewportX_ = x;
    viewportY_ = y;
    viewportWidth_ = width;
    viewportHeight_ = height;
  }
  // One of the 3D blending modes (64 alpha, 65 alpha add, 66 modulate, 67 modulate x2, 68 replace).
  void setBlending(int32_t mode);
  void setColor(int32_t argb);
  void render(Graphics* g);

  int32_t getViewportX() const { return viewportX_; }
  int32_t getViewportY() const { return viewportY_; }
  int32_t getViewportWidth() const { return viewportWidth_; }
  int32_t getViewportHeight() const { return viewportHeight_; }
  int32_t getBlending() const;
  int32_t getColor() const;
  World* getWorld() const { return world_.get(); }

 private:
  int32_t viewportX_ = 0;
  int32_t viewportY_ = 0;
  int32_t viewportWidth_ = 0;
  int32_t viewportHeight_ = 0;
  ReferenceCountedPointer<World> world_;
  CompositingMode* compositing_ = nullptr;  // kept alive by the scene
  VertexBuffer* vertices_ = nullptr;        // kept alive by the scene
};

}  // namespace midp
