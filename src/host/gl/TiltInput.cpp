/*
 * Turns key presses into gravity readings. press only notes held keys and counts shakes; advance
 * then moves the stored tilt by the elapsed time and converts it to a vector. The tilt carries
 * over between readings, while waiting shakes are spent by the next one.
 */
#include "host/gl/TiltInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::gl {

TiltInput& TiltInput::shared() {
  static TiltInput input;
  return input;
}

void TiltInput::press(TiltKey key, bool down) {
  used_ = true;
  if (key == TiltKey::Shake) {
    // A jolt, not a held state: each press counts, however close together they come.
    if (down) ++shakes_;
    return;
  }
  // Shake must have returned by now: held_ has slots for the four arrows only.
  held_[static_cast<int>(key)] = down;
}

bool TiltInput::advance(int32_t ms, float out[3], int* shakes) {
  if (!used_) return false;
  const float step = kDegreesPerSecond * static_cast<float>(ms) / 1000.0f;
  // Clamped after both keys, so opposite arrows cancel even at the limit. A 100 ms step is 3
  // degrees.
  auto axis = [&](float value, TiltKey minus, TiltKey plus) {
    if (held_[static_cast<int>(plus)]) value += step;
    if (held_[static_cast<int>(minus)]) value -= step;
    return std::clamp(value, -kMaxDegrees, kMaxDegrees);
  };
  x_ = axis(x_, TiltKey::Left, TiltKey::Right);
  y_ = axis(y_, TiltKey::Down, TiltKey::Up);
  constexpr float kRadians = 3.14159265f / 180.0f;
  const float ax = x_ * kRadians, ay = y_ * kRadians;
  // Gravity seen by the phone: along its face's normal when flat, leaning with the tilt.
  out[0] = std::sin(ax);
  out[1] = std::sin(ay);
  out[2] = -std::cos(ax) * std::cos(ay);
  if (shakes) *shakes = shakes_;
  if (shakes_ > 0) {
    // Three waiting presses still give one reading at 2.5 times strength, not three.
    shakes_ = 0;
    for (int i = 0; i < 3; ++i) out[i] *= kShakeG;
  }
  return true;
}

// Matching is case-sensitive; an unknown name leaves out unchanged.
bool tiltKeyFromName(const char* name, TiltKey& out) {
  static const struct {
    const char* name;
    TiltKey key;
  } keys[] = {{"left", TiltKey::Left},
              {"right", TiltKey::Right},
              {"up", TiltKey::Up},
              {"down", TiltKey::Down},
              {"space", TiltKey::Shake}};
  for (const auto& k : keys)
    if (std::strcmp(name, k.name) == 0) {
      out = k.key;
      return true;
    }
  return false;
}

}  // namespace host::gl
