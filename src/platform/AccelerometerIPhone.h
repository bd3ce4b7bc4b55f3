#pragma once
// The device's acceleration, raw and low-pass filtered, in units of gravity along the
// device's own axes (not turned for the landscape picture). A process-wide singleton fed
// by its platform-side delegate; the start-up sets the filter factor. Samples and reads
// may come from different threads (the game's frame thread on the model whose loop has one).
#include <array>
#include <deque>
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
  // A shake given as a single reading (the window's space bar): see onJolt.
  void didJolt(double x, double y, double z);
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
  // The raw reading; a jolt waiting for the game is answered first, once.
  void getAcceleration(float& x, float& y, float& z);
  void getFilteredAcceleration(float& x, float& y, float& z) const;
  // One sample from the delegate.
  void onAcceleration(float x, float y, float z);
  // A shake that is one reading only. A phone's shake lasts several samples, so a game
  // frame reading between them sees it; a single reading would be replaced by the next
  // one before a slow frame reads it. A jolt therefore waits until the game's raw reading
  // takes it, each jolt once. One that a whole game frame left unread is dropped: nothing
  // listened, as when the phone is shaken outside a game that wants it.
  void onJolt(float x, float y, float z);
  // The game's frame begins and ends (the engine's tick).
  void frameBegins();
  void frameEnds();

 private:
  iPhoneAccelerometer* delegate_;
  // A reader sees the three axes of one sample, never a mix of two.
  mutable std::mutex mutex_;
  float filterFactor_ = 1.0f;
  float raw_[3] = {0, 0, 0};
  float filtered_[3] = {0, 0, 0};
  std::deque<std::array<float, 3>> jolts_;
  size_t joltsAtFrameBegin_ = 0;  // waiting when the frame began: unread by its end, dropped
  bool joltTaken_ = false;        // the frame took one
};
