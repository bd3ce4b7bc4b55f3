#pragma once
// Draws a premultiplied RGBA picture the size of the screen over the frame in a
// context's layer, as one blended quad (ES 1.1 fixed function or an ES 2.0 program). The
// picture lives in one texture; an update uploads only the rectangle that changed. Every
// piece of GL state the draw touches is read first and put back after, so the renderer's
// own state caches stay true and its next frame is unaffected.
#include <cstdint>
#include <vector>

#include "host/gl/Context.h"

namespace host::gl {

class LayerCompositor {
 public:
  LayerCompositor() = default;
  ~LayerCompositor();
  LayerCompositor(const LayerCompositor&) = delete;
  LayerCompositor& operator=(const LayerCompositor&) = delete;

  // Replaces the rectangle (x, y, w, h; pixels, top-left origin) of the picture, which is
  // width x height pixels in all, with rows of premultiplied RGBA, top row first. A new
  // size throws the old picture away (the caller then sends the whole picture).
  void upload(int width, int height, int x, int y, int w, int h, const uint8_t* rgba);
  // Draws the picture over the context's layer, stretched to the layer's size. Must run
  // with the context current. Answers false when there is nothing to draw or no layer.
  bool composite(Context& context);

  // Keeps a copy of the frame now in the context's layer (before a composite changes it),
  // and puts it back: a frame shown again without a new one from the game (a paused game
  // under a text prompt) gets the views over the game's picture, not over old views.
  bool saveFrame(Context& context);
  bool restoreFrame(Context& context);

  // Frees the GL objects (the context that made them must be current).
  void release();
  uint64_t uploads() const { return uploads_; }
  uint64_t composites() const { return composites_; }
  uint64_t frameCopies() const { return frameCopies_; }

 private:
  bool ensureTexture(int width, int height);
  bool ensureProgram();
  // Draws a texture over the whole layer, blended (premultiplied) or replacing.
  bool drawQuad(Context& context, GLuint texture, float u, float v, bool blend, bool exact);
  void drawEs1(const float* positions, const float* texcoords);
  void drawEs2(const float* positions, const float* texcoords);

  int width_ = 0, height_ = 0;          // the picture
  int texWidth_ = 0, texHeight_ = 0;    // the texture (powers of two)
  GLuint texture_ = 0;
  GLuint frameTexture_ = 0;  // the saved game frame (RGB, powers of two)
  int frameTexWidth_ = 0, frameTexHeight_ = 0;
  bool frameSaved_ = false;
  GLuint program_ = 0;
  GLint samplerLocation_ = -1;
  int version_ = 0;
  uint64_t uploads_ = 0, composites_ = 0, frameCopies_ = 0;
};

}  // namespace host::gl
