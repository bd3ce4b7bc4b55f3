#pragma once
// The small 2D vector animations painted over map objects and map persons: every frame is
// a list of drawing commands (rectangles, ellipses, lines, triangles, image regions) in the
// colours of a 100-entry palette, relative to the drawing position. Bit 0x4000 of an
// animation id asks for the mirrored drawing.
#include <cstdint>

#include "game/assets/Anim2DOpcodes.h"
#include "runtime/Image.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/VectorSE.h"

namespace midp {

class Graphics;
class InputStream;
class ResourceLoader;

class AnimData2D {
 public:
  static constexpr int32_t kAnimationCount = 18;
  static constexpr int32_t kFrameCapacity = 201;
  static constexpr int32_t kCommandCapacity = 538;
  static constexpr int32_t kPaletteSize = 100;
  static constexpr int32_t kMirrored = 0x4000;

  // Resource ids of the three files.
  static constexpr int32_t kAnimationsResource = 3;
  static constexpr int32_t kColorsResource = 5;
  static constexpr int32_t kImagesResource = 24;

  using Opcode = anim2d::Opcode;
  using enum anim2d::Opcode;

  AnimData2D();
  virtual ~AnimData2D();
  // The most recently built instance (the engine's), or null.
  static AnimData2D* getInstance();
  AnimData2D(const AnimData2D&) = delete;
  AnimData2D& operator=(const AnimData2D&) = delete;

  // Empties the tables (their capacities are fixed) and the image list.
  void init();

  // Read resources 5, 3 and 24; each answers 1.
  int32_t loadColors(ResourceLoader* loader);
  int32_t loadAnimations(ResourceLoader* loader);
  int32_t loadImages(ResourceLoader* loader);

  // The readers behind them. False when the data is short or holds more frames or command
  // slots than the tables do; what was read before the fault is kept, the rest is empty.
  bool readColors(InputStream* in);
  bool readAnimations(InputStream* in);

  // Frame count of id without the mirror bit, -1 outside 0 to 17.
  int32_t getFrameCount(int32_t id) const;
  // Duration in ms; 0 for a frame outside the animation.
  int32_t getFrameDuration(int32_t id, int32_t frame) const;
  void drawFrame(Graphics* g, int32_t id, int32_t frame, int32_t x, int32_t y) const;
  // The n-th marker of the frame (mx negated for a mirrored id); (0, 0) and false when none.
  bool getMarker(int32_t out[2], int32_t id, int32_t frame, int32_t n) const;
  void setPaletteColor(Graphics* g, int32_t index) const;

  // The animations use no images here: both answer false.
  bool loadImage(ResourceLoader* loader, int32_t resourceId);
  bool unloadImage(int32_t resourceId, int32_t imageList);
  // The form the resource groups call, on the engine's instance.
  static bool loadAppImage(ResourceLoader* loader, int32_t resourceId);

  // Read access for tools and tests.
  int32_t getFirstFrame(int32_t id) const;
  int32_t getCommandCount(int32_t id, int32_t frame) const;
  int32_t getPaletteColor(int32_t index) const;  // 0xRRGGBB

 private:
  // Index into the frame tables of (id, frame), -1 when outside.
  int32_t frameIndex(int32_t id, int32_t frame) const;
  void drawCommands(Graphics* g, int32_t index, int32_t x, int32_t y, bool mirrored) const;

  struct Tables {
    int8_t palette[kPaletteSize * 3] = {};
    int8_t frameCounts[kAnimationCount] = {};
    int16_t firstFrame[kAnimationCount] = {};
    int16_t frameDurations[kFrameCapacity] = {};
    int8_t commandCounts[kFrameCapacity] = {};
    int32_t commandStarts[kFrameCapacity] = {};
    int16_t commands[kCommandCapacity] = {};
  };
  Tables t_;
  // Animation images by image slot; the image table has no entries in this game.
  VectorSE<Image> images_;
  int32_t currentImageList_ = 0;
};

}  // namespace midp
