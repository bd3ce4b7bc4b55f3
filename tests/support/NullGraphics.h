#pragma once
// A 2D target that takes every drawing call and draws nothing. Tests derive from it and
// override the calls they want to see.
#include "runtime/Graphics.h"

namespace testsupport {

class NullGraphics : public midp::Graphics {
 public:
  midp::Class* getClass() override { return new midp::NamedClass("NullGraphics"); }
  void drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRegion(midp::Image*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) override {}
  void drawString(midp::String*, int32_t, int32_t, int32_t, int32_t) override {}
  void fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void fillRect(int32_t, int32_t, int32_t, int32_t) override {}
  void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t getClipHeight() override { return 0; }
  int32_t getClipWidth() override { return 0; }
  int32_t getClipX() override { return 0; }
  int32_t getClipY() override { return 0; }
  int32_t getGrayScale() override { return 0; }
  int32_t getStrokeStyle() override { return 0; }
  void setClip(int32_t, int32_t, int32_t, int32_t) override {}
  void invalidateState() override {}
};

}  // namespace testsupport
