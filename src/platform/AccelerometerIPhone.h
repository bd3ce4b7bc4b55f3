#pragma once
// The device's acceleration, raw and low-pass filtered, in units of gravity along the
// device's own axes (not turned for the landscape picture). A process-wide singleton fed
// by its platform-side delegate; the start-up sets the filter factor. Samples and reads
// may come from different threads (the game's frame thread on the model whose loop has one).
#include <mutex>

class AccelerometerIPhone;

// The platform-side delegate of the shared accelerometer: turns each reading into floats
// for its owner. This platform has no accelerometer hardware; readings come from whoever
// drives the delegate (an input script, a test).
class iPhoneAccelerometer {
 public:
  explicit iPhoneAccelerometer(AccelerometerIPhone* owner);
  ~iPhoneAccelerometer();
  void didAccelerate(double x, double y, double z);
  // The delegate of the shared accelerometer (null when none is registered).
  static iPhoneAccelerometer* sharedDelegate();
  // The update interval asked of the shared accelerometer, in seconds.
  static double updateInterval();

  AccelerometerIPhone* m_accelerometer;
};

class AccelerometerIPhone {
 public:
  static AccelerometerIPhone* getInstance();

  AccelerometerIPhone();
  virtual ~AccelerometerIPhone();
  AccelerometerIPhone(const AccelerometerIPhone&) = delete;
  AccelerometerIPhone& operator=(const AccelerometerIPhone&) = delete;

  void setFilterFactor(float k);
  float getFilterFactor() const;
  void getAcceleration(float& x, float& y, float& z) const;
  void getFilteredAcceleration(float& x, float& y, float& z) const;
  // One sample from the delegate.
  void onAcceleration(float x, float y, float z);

 private:
  iPhoneAccelerometer* delegate_;
  // A reader sees the three axes of one sample, never a mix of two.
  mutable std::mutex mutex_;
  float filterFactor_ = 1.0f;
  float raw_[3] = {0, 0, 0};
  float filtered_[3] = {0, 0, 0};
};
