#pragma once
// The phone's tilt and shake for runs without one: a window has no accelerometer, so keys
// stand for it. While an arrow is held the phone tilts further that way (left and right
// about its long side, up and down about its short side); let go, it stays tilted, as a
// phone held still. The space bar shakes it once. Input scripts press the same keys.
#include <cstdint>

namespace host::gl {

enum class TiltKey { Left, Right, Up, Down, Shake };

class TiltInput {
 public:
  static constexpr float kDegreesPerSecond = 30.0f;
  static constexpr float kMaxDegrees = 60.0f;
  static constexpr float kShakeG = 2.5f;

  // The one the window and the input scripts press.
  static TiltInput& shared();

  void press(TiltKey key, bool down);
  // The reading after `ms` more of the frame, in units of gravity (flat and face up is
  // (0, 0, -1)), that many times stronger when the space bar was pressed since the last
  // reading; `shakes`, when given, gets how many presses that was (each one a shake the
  // game must see). False, with nothing written, until a key was first pressed: the
  // accelerometer then keeps what other sources tell it.
  bool advance(int32_t ms, float out[3], int* shakes = nullptr);
  // The tilt now, in degrees: x about the short side (right arrow positive), y about the
  // long side (up arrow positive).
  float tiltX() const { return x_; }
  float tiltY() const { return y_; }
  void reset() { *this = TiltInput(); }

 private:
  bool held_[4] = {};
  bool used_ = false;
  int shakes_ = 0;
  float x_ = 0, y_ = 0;
};

// The key an input script names (left, right, up, down, space); false for another name.
bool tiltKeyFromName(const char* name, TiltKey& out);

}  // namespace host::gl
