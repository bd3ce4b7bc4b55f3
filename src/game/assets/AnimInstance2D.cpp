/*
 * Steps one running animation through its frames by elapsed time and paints the current one. The
 * instance keeps only an id, a frame, the time spent in it and flags; frame counts, durations and
 * drawing come from the shared AnimData2D instance, looked up at each use. Without that instance,
 * updates change nothing and nothing is drawn.
 */
#include "game/assets/AnimInstance2D.h"

#include "game/assets/AnimData2D.h"

namespace midp {

// Every instance plays from the engine's animation data.
void AnimInstance2D::play(int32_t id, int32_t options) {
  if ((options & RESTART) || id != animation_) {
    animation_ = id;
    frame_ = 0;
    time_ = 0;
  } else {
    const int32_t count = getFrameCount();
    // Resuming the same animation keeps its place, but setFrame stores any number, so the frame is
    // brought back into range first.
    if (frame_ >= count) frame_ = 0;
    if (frame_ < 0) frame_ = count > 0 ? count - 1 : 0;
  }
  // LOOP and FLAG_LOOP are both 4, so the option bit goes straight into the flags.
  flags_ = FLAG_STARTED | FLAG_PLAYING | (options & LOOP);
}

bool AnimInstance2D::update(int32_t elapsedMs) {
  if (!isPlaying()) return false;
  const AnimData2D* data = AnimData2D::getInstance();
  if (!data) return false;
  time_ += elapsedMs;
  const int32_t duration = data->getFrameDuration(animation_, frame_);
  if (time_ <= duration) return false;
  // The remainder carries over: 90 ms plus 250 in a 100 ms frame leaves 240, which later calls
  // work off one frame each.
  time_ -= duration;
  if (time_ < 0) time_ = 0;
  ++frame_;
  const int32_t count = getFrameCount();
  if (frame_ >= count) {
    if (flags_ & FLAG_LOOP) {
      frame_ = 0;
    } else {
      frame_ = count > 0 ? count - 1 : 0;
      flags_ &= ~FLAG_PLAYING;
    }
  }
  return true;
}

void AnimInstance2D::draw(Graphics* g, int32_t x, int32_t y) const {
  const AnimData2D* data = AnimData2D::getInstance();
  if (animation_ < 0 || !data) return;
  data->drawFrame(g, animation_, frame_, x, y);
}

int32_t AnimInstance2D::getFrameCount() const {
  const AnimData2D* data = AnimData2D::getInstance();
  if (animation_ < 0 || !data) return 0;
  const int32_t count = data->getFrameCount(animation_);
  return count < 0 ? 0 : count;
}

void AnimInstance2D::setPlaying(bool playing) {
  if (playing) {
    flags_ |= FLAG_PLAYING;
  } else {
    flags_ &= ~FLAG_PLAYING;
  }
}

bool AnimInstance2D::getMarker(int32_t out[2], int32_t n) const {
  const AnimData2D* data = AnimData2D::getInstance();
  if (!data) {
    out[0] = 0;
    out[1] = 0;
    return false;
  }
  return data->getMarker(out, animation_, frame_, n);
}

}  // namespace midp
