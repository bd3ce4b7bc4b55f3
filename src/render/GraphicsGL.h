#pragma once
// The 2D drawing on the screen with OpenGL ES: what the ES 1.1 and ES 2.0 back-ends share.
//
// The 2D space is the current Displayable's: x to the right, y down, in framebuffer pixels
// (under display orientation 2, x runs along the framebuffer's long side). Every drawing
// operation first sets the GL state up for 2D drawing when the back-end was told to
// (invalidateState, before every paint pass and after 3D rendering), then draws one GL
// primitive through the GL device with the current colour:
//   - lines and rectangle outlines include their last pixel (drawRect(0, 0, 10, 10)
//     outlines 11 x 11 pixels), fillRect(0, 0, 10, 10) fills 10 x 10;
//   - drawArc draws only full turns, as an octagon through the box's thirds;
//   - fillArc is a fan about (x, y) itself with radii w / 2 and h / 2, limited to one turn;
//   - regions are anchored by the region's size; transform 2 mirrors, 8 stretches the
//     whole image over the destination.
// Untextured drawing blends (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) with the plain colour; images
// hold premultiplied alpha and are drawn with (ONE, ONE_MINUS_SRC_ALPHA).
// Text is not drawn here (the glyph atlas draws it as image regions); drawChar(s),
// drawRGB, round rectangles, copyArea and stroke styles do nothing.
#include <cstdint>

#include "runtime/Graphics.h"
#include "runtime/ReferenceCountedPointer.h"

class GLES;

namespace midp {

class Display;
class ImageIPhone;
class Renderer;

class GraphicsGL : public Graphics {
 public:
  ~GraphicsGL() override;

  // The back-end for the view's device (count 0): GraphicsGLES2 on a device of major
  // version 2, GraphicsGLES1 on 1; null for anything else. Also installs the flush of the
  // texture-delete queue that the display runs before each paint pass.
  static GraphicsGL* create(Display* display, GLES* device, int glesMajorVersion);

  // Sets the GL state up for 2D drawing when it was invalidated; answers whether it did.
  virtual bool prepare() = 0;

  // A new M3G renderer (count 0) drawing through this back-end's device. Graphics3D makes
  // one per bound target through the factory every GL back-end installs.
  virtual Renderer* createRenderer3D() = 0;

  void clipRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) override;
  void drawImage(Image* image, int32_t x, int32_t y, int32_t anchor) override;
  void drawImageScaled(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t anchor) override;
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void drawRegion(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                  int32_t xDest, int32_t yDest, int32_t anchor) override;
  void drawString(String* /*text*/, int32_t /*x*/, int32_t /*y*/, int32_t /*anchor*/,
                  int32_t /*flags*/) override {}
  void drawSubstring(String* /*text*/, int32_t /*offset*/, int32_t /*length*/, int32_t /*x*/, int32_t /*y*/,
                     int32_t /*anchor*/, int32_t /*flags*/) override {}
  void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle) override;
  void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
  void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override;
  int32_t getClipHeight() override { return clip_[3]; }
  int32_t getClipWidth() override { return clip_[2]; }
  int32_t getClipX() override { return clip_[0]; }
  int32_t getClipY() override { return clip_[1]; }
  int32_t getGrayScale() override;
  int32_t getStrokeStyle() override { return 0; }

  // The most vertices fillArc draws: the centre, 45 steps of 8 degrees and the end point.
  static constexpr int kMaxArcVertices = 47;
  // fillArc's fan (x, y pairs) into out; answers the vertex count.
  static int arcFan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t startAngle, int32_t arcAngle,
                    float out[2 * kMaxArcVertices]);

 protected:
  explicit GraphicsGL(Display* display);

  Display* display() const { return display_; }
  // The display orientation (0 to 3).
  int32_t orientation() const;
  // The current Displayable's size (the display's, turned, when there is none).
  void displayableSize(int32_t& w, int32_t& h) const;
  // The framebuffer's shorter (W) and longer (H) side.
  void framebufferSides(int32_t& W, int32_t& H) const;
  // The scissor box (framebuffer pixels) of a clip rectangle of the 2D space.
  void scissorBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t box[4]) const;
  void storeClip(int32_t x, int32_t y, int32_t w, int32_t h);

  // One untextured primitive of count (x, y) float pairs in the current colour.
  virtual void drawShape(unsigned mode, const float* xy, int count) = 0;
  // A triangle strip of four (x, y, s, t) vertices (s, t in image pixels from the top-left)
  // textured with the image.
  virtual void drawTexturedQuad(ImageIPhone* image, const int16_t vertices[16]) = 0;
  // The quad's texture coordinates moved from image pixels to the pixels of the image's
  // bound texture (its offset there removed): the texture matrix is then the texture's size
  // alone, the same for every image drawn from one texture.
  static void toTexturePixels(const ImageIPhone* image, const int16_t in[16], int16_t out[16]);
  // The quad of a region with its destination corners; stretch: transform 8 counts.
  void drawRegionQuad(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                      int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool stretch);

 private:
  Display* display_;  // plain back-pointer: the display owns this Graphics
  int32_t clip_[4] = {0, 0, 0, 0};
};

}  // namespace midp
