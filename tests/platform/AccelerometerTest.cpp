/*
 * Feeds samples to the accelerometer directly and through its delegate, then reads them back raw
 * and filtered. The filter blends each sample into the previous filtered value, so the results
 * depend on the order of the calls. The second test uses the shared instance and relies on nothing
 * having changed its factor before.
 */
#include <gtest/gtest.h>

#include "platform/AccelerometerIPhone.h"

namespace {

TEST(Accelerometer, FiltersSamplesWithTheFactor) {
  AccelerometerIPhone a;
  float x = -1, y = -1, z = -1;
  a.getAcceleration(x, y, z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0, 0, 0}));
  a.getFilteredAcceleration(x, y, z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0, 0, 0}));

  // With factor 0.12, x goes from 0 to 0.12 * 1 = 0.12, then to 0.12 * 1 + 0.88 * 0.12 = 0.2256.
  a.setFilterFactor(0.12f);  // set before any sample: applies from the first
  a.onAcceleration(1.0f, 0.0f, -1.0f);
  a.getFilteredAcceleration(x, y, z);
  EXPECT_FLOAT_EQ(x, 0.12f);
  EXPECT_FLOAT_EQ(z, -0.12f);
  a.onAcceleration(1.0f, 0.5f, -1.0f);
  a.getFilteredAcceleration(x, y, z);
  EXPECT_FLOAT_EQ(x, 0.2256f);
  EXPECT_FLOAT_EQ(y, 0.06f);
  a.getAcceleration(x, y, z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{1.0f, 0.5f, -1.0f}));
}

TEST(Accelerometer, DefaultFactorPassesSamplesThroughFromTheDelegate) {
  AccelerometerIPhone& a = *AccelerometerIPhone::getInstance();
  EXPECT_EQ(AccelerometerIPhone::getInstance(), &a);
  EXPECT_FLOAT_EQ(a.getFilterFactor(), 1.0f);
  // The newest delegate is the shared accelerometer's; it reads every 1/30 s.
  iPhoneAccelerometer delegate(&a);
  EXPECT_EQ(iPhoneAccelerometer::sharedDelegate(), &delegate);
  EXPECT_DOUBLE_EQ(iPhoneAccelerometer::updateInterval(), 1.0 / 30.0);
  delegate.didAccelerate(0.25, -0.5, 0.75);
  float x, y, z;
  a.getFilteredAcceleration(x, y, z);
  EXPECT_EQ((std::vector<float>{x, y, z}), (std::vector<float>{0.25f, -0.5f, 0.75f}));
}

}  // namespace
