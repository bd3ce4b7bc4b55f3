/*
 * Moves a time along one animation's stretch of the shared time line and poses the target at that
 * time. play looks up the stretch in the table and turns its keyframes into milliseconds; update
 * advances within it, while seek and setTime place the time directly. Each of these ends in
 * animateTarget, which does nothing without a target.
 */
#include "game/assets/AnimPlayer3D.h"

#include <cstdint>

#include "game/assets/AnimTable3D.h"
#include "m3g/Object3D.h"

namespace midp {

AnimPlayer3D::AnimPlayer3D(const AnimTable3D* table) : table_(table) {}

AnimPlayer3D::~AnimPlayer3D() = default;

Class* AnimPlayer3D::getClass() { return new NamedClass("game.AnimPlayer3D"); }

void AnimPlayer3D::setTarget(Object3D* target) { target_ = target; }

void AnimPlayer3D::animateTarget() {
  if (target_) target_->animate(time_);
}

void AnimPlayer3D::play(int32_t id, int32_t options) {
  if (!(flags_ & FLAG_ENABLED) || !table_ || id < 0 || id >= table_->getCount()) return;
  if (!(options & RESTART) && id == animation_) {
    // Resuming the same animation clamps the time, since seek and setTime can leave it outside the
    // stretch.
    if (time_ > end_) time_ = end_;
    if (time_ < start_) time_ = start_;
  } else {
    animation_ = id;
    // Keyframes 10 to 20 at 40 ms each become 400 to 800 ms.
    start_ = table_->getStartFrame(id) * keyframeLength_;
    end_ = table_->getEndFrame(id) * keyframeLength_;
    time_ = start_;
  }
  flags_ = FLAG_ENABLED | FLAG_PLAYING | (options & LOOP);
  animateTarget();
}

void AnimPlayer3D::update(int32_t elapsedMs) {
  if ((flags_ & (FLAG_ENABLED | FLAG_PLAYING)) != (FLAG_ENABLED | FLAG_PLAYING)) return;
  // The 32-bit product wraps as the time line's own arithmetic does.
  const int32_t step =
      static_cast<int32_t>(static_cast<uint32_t>(elapsedMs) * static_cast<uint32_t>(speed_)) >> 7;
  // Speed 128 is normal pace: 40 ms * 128 >> 7 is a step of 40. The sum is 64-bit so that it
  // cannot overflow.
  int64_t t = static_cast<int64_t>(time_) + step;
  if (t > end_) {
    if (!(flags_ & FLAG_LOOP)) {
      t = end_;
      flags_ &= ~FLAG_PLAYING;
    } else if (step < end_ - start_) {
      // In a stretch of 400 to 800, 790 plus a step of 40 gives 830 and wraps to 430. A step of
      // 400 or more stops at 800 instead, still playing.
      t = t - end_ + start_;
    } else {
      t = end_;
    }
  }
  // Only a negative elapsed time can leave the range now.
  time_ = static_cast<int32_t>(t < INT32_MIN ? INT32_MIN : t);
  animateTarget();
}

void AnimPlayer3D::setPlaying(bool playing) {
  if (playing) {
    flags_ |= FLAG_PLAYING;
  } else {
    flags_ &= ~FLAG_PLAYING;
  }
}

void AnimPlayer3D::seek(int32_t offsetMs) {
  time_ = start_ + offsetMs;
  animateTarget();
}

void AnimPlayer3D::setTime(int32_t ms) {
  time_ = ms;
  animateTarget();
}

int32_t AnimPlayer3D::getElapsed() const { return (flags_ & FLAG_ENABLED) ? time_ - start_ : 0; }

int32_t AnimPlayer3D::getDuration() const {
  if (!(flags_ & FLAG_ENABLED) || speed_ == 0) return 0;
  // Playing time at the current speed: 400 ms of time line at speed 256 lasts 200 ms.
  return (end_ - start_) * 128 / speed_;
}

}  // namespace midp
