#include <gtest/gtest.h>

#include <cmath>

#include "host/gl/TiltInput.h"

namespace {

using host::gl::TiltInput;
using host::gl::TiltKey;

float magnitude(const float r[3]) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); }

TEST(TiltInput, HeldArrowsTiltThePhoneWhichStaysTiltedAndSpaceShakesItOnce) {
  TiltInput tilt;
  float r[3] = {7, 7, 7};
  // Untouched keys leave the accelerometer to its other sources.
  EXPECT_FALSE(tilt.advance(16, r));
  EXPECT_EQ(r[0], 7);

  tilt.press(TiltKey::Up, true);
  for (int i = 0; i < 25; ++i) ASSERT_TRUE(tilt.advance(20, r));
  EXPECT_NEAR(tilt.tiltY(), 15.0f, 1e-3f);  // half a second at 30 degrees a second
  EXPECT_NEAR(r[1], std::sin(15.0f * 3.14159265f / 180.0f), 1e-5f);
  EXPECT_NEAR(magnitude(r), 1.0f, 1e-5f);

  // Let go: it stays; the opposite arrow tips it back.
  tilt.press(TiltKey::Up, false);
  tilt.advance(1000, r);
  EXPECT_NEAR(tilt.tiltY(), 15.0f, 1e-3f);
  tilt.press(TiltKey::Down, true);
  tilt.advance(500, r);
  tilt.press(TiltKey::Down, false);
  EXPECT_NEAR(tilt.tiltY(), 0.0f, 1e-3f);
  EXPECT_NEAR(r[2], -1.0f, 1e-5f);

  // Sideways, no further than the limit.
  tilt.press(TiltKey::Right, true);
  tilt.advance(10000, r);
  EXPECT_FLOAT_EQ(tilt.tiltX(), TiltInput::kMaxDegrees);
  EXPECT_GT(r[0], 0.8f);

  // One jolt above the games' 2 g, then gravity again.
  tilt.press(TiltKey::Shake, true);
  tilt.advance(16, r);
  EXPECT_NEAR(magnitude(r), TiltInput::kShakeG, 1e-4f);
  tilt.press(TiltKey::Shake, false);
  tilt.advance(16, r);
  EXPECT_NEAR(magnitude(r), 1.0f, 1e-5f);
}

}  // namespace
