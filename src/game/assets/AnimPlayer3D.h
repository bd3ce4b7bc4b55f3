#pragma once
// Plays one animation of the 3D animation table on one target object: a time in ms moves
// through the animation's stretch of the shared keyframe time line and the target is
// animated at that time.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

class AnimTable3D;
class Object3D;

class AnimPlayer3D : public Object {
 public:
  // Options of play.
  static constexpr int32_t LOOP = 4;
  static constexpr int32_t REVERSE = 8;  // accepted, not played backwards
  static constexpr int32_t RESTART = 16;
  // Flags.
  static constexpr int32_t FLAG_ENABLED = 1;
  static constexpr int32_t FLAG_PLAYING = 2;
  static constexpr int32_t FLAG_LOOP = 4;
  static constexpr int32_t kKeyframeMs = 40;

  explicit AnimPlayer3D(const AnimTable3D* table);
  ~AnimPlayer3D() override;

  Class* getClass() override;

  // Takes a reference on the new target before releasing the old one.
  void setTarget(Object3D* target);
  Object3D* getTarget() const { return target_.get(); }

  void play(int32_t id, int32_t options);
  void update(int32_t elapsedMs);
  void setPlaying(bool playing);
  bool isPlaying() const { return (flags_ & FLAG_PLAYING) != 0; }
  // time = start + offset (not clamped), then the target is animated.
  void seek(int32_t offsetMs);
  void setTime(int32_t ms);
  int32_t getElapsed() const;
  int32_t getDuration() const;

  int32_t getAnimation() const { return animation_; }
  int32_t getTime() const { return time_; }
  int32_t getStart() const { return start_; }
  int32_t getEnd() const { return end_; }
  int32_t getFlags() const { return flags_; }

 private:
  void animateTarget();

  const AnimTable3D* table_;
  int32_t animation_ = -1;
  int32_t keyframeLength_ = kKeyframeMs;
  int32_t time_ = 0;
  int32_t start_ = 0;
  int32_t end_ = 0;
  int32_t speed_ = 128;
  int32_t flags_ = FLAG_ENABLED;
  ReferenceCountedPointer<Object3D> target_;
};

}  // namespace midp
