#pragma once
// The play state of one running 2D vector animation, owned by the map object or person
// that paints it.
#include <cstdint>

namespace midp {

class AnimData2D;
class Graphics;

class AnimInstance2D {
 public:
  // Options of play.
  static constexpr int32_t LOOP = 4;
  static constexpr int32_t RESTART = 16;
  // Flags.
  static constexpr int32_t FLAG_STARTED = 1;
  static constexpr int32_t FLAG_PLAYING = 2;
  static constexpr int32_t FLAG_LOOP = 4;

  AnimInstance2D() = default;

  void play(int32_t id, int32_t options);
  // True when the frame changed; at most one frame is stepped per call.
  bool update(int32_t elapsedMs);
  void draw(Graphics* g, int32_t x, int32_t y) const;
  int32_t getFrameCount() const;
  int32_t getAnimation() const { return animation_; }
  int32_t getFrame() const { return frame_; }
  int32_t getTime() const { return time_; }
  int32_t getFlags() const { return flags_; }
  bool isPlaying() const { return (flags_ & FLAG_PLAYING) != 0; }
  void setPlaying(bool playing);
  void setFrame(int32_t frame) { frame_ = frame; }
  bool getMarker(int32_t out[2], int32_t n) const;

 private:
  int32_t animation_ = -1;
  int32_t frame_ = 0;
  int32_t time_ = 0;
  int32_t flags_ = 0;
};

}  // namespace midp
