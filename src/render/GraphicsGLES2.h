#pragma once
// The screen's 2D drawing on OpenGL ES 2.0: two fixed programs of the shader cache (plain
// colour, and image), vertices through generic attributes 0 (position) and 5 (texture
// coordinates), and the 2D transformation (projection, display orientation 2's quarter turn and the
// translation) sent as a matrix uniform. Behaves like the ES 1.1 back-end otherwise,
// except that the scissor test stays on and drawRegionDirect / drawRegionScaled draw
// nothing. Main thread only, with the GL context current.
#include <cstdint>

#include "render/GraphicsGL.h"
#include "runtime/ReferenceCountedPointer.h"

class GLES2;

namespace midp {

class GraphicsGLES2 : public GraphicsGL {
 public:
  // A new back-end (count 0) drawing through the device (not owned) for the display
  // (referenced while it lives).
  static GraphicsGLES2* create(Display* display, GLES2* device);
  ~GraphicsGLES2() override;

  // The 3D renderer has bound its target and owns the current program: colours are only
  // stored until the next 2D set-up.
  static void setRenderer3DActive();

  void setClip(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void translate(int32_t dx, int32_t dy) override;
  void setColorRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha) override;
  void invalidateState() override { needsSetup_ = true; }
  bool prepare() override;
  Renderer* createRenderer3D() override;

  // The 2D transformation as sent to the programs (16 floats, column-major).
  const float* getMatrix() const { return matrix_; }
  // The colour as sent to the plain program (components / 255, before 8-bit masking).
  const float* getColorVector() const { return color_; }

 protected:
  void drawShape(unsigned mode, const float* xy, int count) override;
  void drawTexturedQuad(ImageIPhone* image, const int16_t vertices[16]) override;

 private:
  struct Program {
    unsigned name = 0;
    int matrix = -1;
    int color = -1;
    int sampler = -1;
    int textureMatrix = -1;
  };

  GraphicsGLES2(Display* display, GLES2* device);
  void buildPrograms();
  void useColorProgram();
  void useImageProgram(ImageIPhone* image);
  void computeMatrix();

  GLES2* device_;
  ReferenceCountedPointer<ImageIPhone> lastImage_;
  // The texture whose parameters and matrix were last sent (valid until the next set-up).
  bool textureStateSet_ = false;
  uint32_t stateTexture_ = 0;
  int32_t stateTexWidth_ = 0;
  int32_t stateTexHeightNeg_ = 0;
  Program colorProgram_;
  Program imageProgram_;
  Program* program_ = nullptr;
  bool colorProgramDirty_ = true;
  bool needsSetup_ = true;
  float base_[16] = {};    // projection and orientation, column-major
  float matrix_[16] = {};  // base_ with the translation
  float color_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace midp
