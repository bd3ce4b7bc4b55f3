#pragma once
// The 3D animation table: every animation of the game is a stretch of keyframes on the
// models' one shared time line, named here by its first and last keyframe.
#include <cstdint>
#include <vector>

namespace midp {

class InputStream;
class ResourceLoader;

class AnimTable3D {
 public:
  static constexpr int32_t kResource = 2;

  // One event of an animation; the game reads none of them.
  struct Event {
    int16_t a;
    int16_t b;
    int8_t c;
  };

  AnimTable3D() = default;
  virtual ~AnimTable3D() = default;

  // Reads resource 2; answers 1.
  int32_t load(ResourceLoader* loader);
  // The reader behind it: false for data that ends inside a record or a negative count;
  // the records read before the fault are kept.
  bool read(InputStream* in);

  // Keyframes of an animation; 0 for an id outside the table.
  int32_t getStartFrame(int32_t id) const;
  int32_t getEndFrame(int32_t id) const;
  int32_t getCount() const { return static_cast<int32_t>(startFrames_.size()); }
  int32_t getEventCount(int32_t id) const;

 private:
  std::vector<int16_t> startFrames_;
  std::vector<int16_t> endFrames_;
  std::vector<std::vector<Event>> events_;
};

}  // namespace midp
