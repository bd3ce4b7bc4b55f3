/*
 * Counts milliseconds against a duration and reads a curve at the point reached. start or
 * startTimed arms the tween, advance moves it on and reports its end, and getValue and getProgress
 * read the state without changing it. The end does not clamp elapsed, so a finished tween may
 * report a progress above 1.
 */
#include "game/ui/Tween.h"

#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;
}

int32_t Tween::durationOf(int32_t k) {
  static const int32_t kDurations[7] = {400, 300, 500, 1000, 1000, 1000, 1500};
  return (k >= 0 && k <= 6) ? kDurations[k] : -1;
}

void Tween::start(int32_t k, int32_t startFlags) {
  // Without the restart flag the same kind keeps its elapsed time, so a caller may ask for it
  // again and again without holding it at zero.
  if ((startFlags & START_RESTART) == 0 && k == kind) {
    flags = FLAG_RUNNING | (startFlags & FLAG_LOOP);
    return;
  }
  kind = k;
  elapsed = 0;
  if (durationOf(k) >= 0) duration = durationOf(k);
  flags = FLAG_RUNNING | (startFlags & FLAG_LOOP);
}

void Tween::startTimed(int32_t durationMs, int32_t startFlags) {
  kind = -1;
  elapsed = 0;
  duration = durationMs;
  flags = FLAG_RUNNING | (startFlags & FLAG_LOOP);
}

bool Tween::advance(int32_t dt) {
  if (!isRunning()) return false;
  elapsed += dt;
  // Reaching the duration is not the end yet: of 400, 400 still runs and 401 ends. A loop carries
  // the excess over, so 450 becomes 50.
  if (elapsed <= duration) return false;
  if (flags & FLAG_LOOP) {
    // A looping tween of no length stays at its start instead of dividing by zero.
    elapsed = duration > 0 ? elapsed % duration : 0;
    return false;
  }
  flags &= ~FLAG_RUNNING;
  return true;
}

float Tween::getProgress() const {
  return duration > 0 ? static_cast<float>(elapsed) / static_cast<float>(duration) : 0.0f;
}

float Tween::getValue() const {
  if (duration <= 0) return kind >= 0 && kind <= 6 ? 1.0f : 0.0f;
  const float t = static_cast<float>(elapsed) / static_cast<float>(duration);
  switch (kind) {
    case 0: {
      const int32_t h = duration / 2;
      if (h <= 0) return 1.0f;
      return 1.0f - 0.75f * static_cast<float>(elapsed % h) / static_cast<float>(h);
    }
    case 1:
      return 1.0f + std::sin(kPi * static_cast<float>(elapsed) / static_cast<float>(duration));
    case 2: {
      if (t < 0.5f) return 1.1f * std::sin(kPi * t);
      const float u = 2.0f * (t - 0.5f);
      // Both halves meet at 1.1 when t is 0.5, and the swing fades to exactly 1 at the end.
      return 1.0f + (0.1f - 0.1f * u) * std::cos(3.0f * kPi * u);
    }
    case 3: {
      if (t < 0.5f) return 1.5f * std::sin(kPi * t);
      const float u = 2.0f * (t - 0.5f);
      return 1.0f + (0.5f - 0.5f * u) * std::cos(0.5f * kPi * u);
    }
    case 4:
      return 1.0f + 2.0f * t;
    case 5:
      return 1.0f - t;
    case 6: {
      const int32_t d = duration / 3;
      if (d <= 0) return 1.0f;
      return 1.0f - static_cast<float>(elapsed % d) / static_cast<float>(d);
    }
    default:
      return 0.0f;
  }
}
