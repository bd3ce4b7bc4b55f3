#pragma once
// The screen's 2D drawing on OpenGL ES 1.1: the fixed-function pipeline with client
// vertex arrays; the 2D transformation lives in the projection (with display orientation
// 2's quarter turn) and model-view (the translation) matrices, image texture coordinates
// in the texture matrix. A full-screen clip switches the scissor test off. Main thread
// only, with the GL context current.
#include <cstdint>

#include "render/GraphicsGL.h"
#include "runtime/ReferenceCountedPointer.h"

class GLES1;

namespace midp {

class GraphicsGLES1 : public GraphicsGL {
 public:
  // A new back-end (count 0) drawing through the device (not owned) for the display
  // (referenced while it lives).
  static GraphicsGLES1* create(Display* display, GLES1* device);
  ~GraphicsGLES1() override;

  // As drawRegion, but transform 8 does not stretch.
  void drawRegionDirect(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                        int32_t xDest, int32_t yDest, int32_t anchor) override;
  // The region drawn from (xDest, yDest) to (xDest + w / scale, yDest + h / scale); no anchor.
  void drawRegionScaled(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                        int32_t xDest, int32_t yDest, int32_t anchor, float scale) override;
  void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void translate(int32_t dx, int32_t dy) override;
  void setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
  void invalidateState() override { needsSetup_ = true; }
  bool prepare() override;
  Renderer* createRenderer3D() override;

 protected:
  void drawShape(unsigned mode, const float* xy, int count) override;
  void drawTexturedQuad(ImageIPhone* image, const int16_t vertices[16]) override;

 private:
  GraphicsGLES1(Display* display, GLES1* device);
  void texturingOff();
  void bindImage(ImageIPhone* image);

  GLES1* device_;
  ReferenceCountedPointer<ImageIPhone> lastImage_;
  // The texture whose parameters and matrix were last sent (valid until the next set-up).
  bool textureStateSet_ = false;
  uint32_t stateTexture_ = 0;
  int32_t stateTexWidth_ = 0;
  int32_t stateTexHeightNeg_ = 0;
  bool texturing_ = true;
  bool needsSetup_ = true;
};

}  // namespace midp
