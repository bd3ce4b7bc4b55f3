/*
 * Takes motion readings in through a platform-side delegate and hands the game either the latest
 * sample, a smoothed one or a queued jolt. Ordinary samples overwrite each other, while jolts
 * queue up until they are read or dropped. One mutex guards the filter factor, samples and jolts.
 * The frame calls must bracket the game's reading, because they decide which unread jolts are
 * dropped.
 */
#include "platform/AccelerometerIPhone.h"

#include <cstddef>

namespace {
iPhoneAccelerometer* gAccelerometerDelegate = nullptr;
double gAccelerometerInterval = 0.0;
}  // namespace

iPhoneAccelerometer::iPhoneAccelerometer(AccelerometerIPhone* owner) : m_accelerometer(owner) {
  gAccelerometerDelegate = this;
  gAccelerometerInterval = 1.0 / 30.0;
}

iPhoneAccelerometer::~iPhoneAccelerometer() {
  // A delegate made later has replaced this one in the shared pointer, so only the one still
  // registered clears it.
  if (gAccelerometerDelegate == this) gAccelerometerDelegate = nullptr;
}

void iPhoneAccelerometer::didAccelerate(double x, double y, double z) {
  if (m_accelerometer)
    m_accelerometer->onAcceleration(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void iPhoneAccelerometer::didJolt(double x, double y, double z) {
  if (m_accelerometer)
    m_accelerometer->onJolt(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

iPhoneAccelerometer* iPhoneAccelerometer::sharedDelegate() { return gAccelerometerDelegate; }
double iPhoneAccelerometer::updateInterval() { return gAccelerometerInterval; }

AccelerometerIPhone* AccelerometerIPhone::getInstance() {
  // Never destroyed: the delegate stays registered for the life of the process.
  static AccelerometerIPhone* instance = new AccelerometerIPhone();
  return instance;
}

AccelerometerIPhone::AccelerometerIPhone() : delegate_(new iPhoneAccelerometer(this)) {}

AccelerometerIPhone::~AccelerometerIPhone() { delete delegate_; }

void AccelerometerIPhone::setFilterFactor(float k) {
  std::lock_guard<std::mutex> lock(mutex_);
  filterFactor_ = k;
}

float AccelerometerIPhone::getFilterFactor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return filterFactor_;
}

void AccelerometerIPhone::getAcceleration(float& x, float& y, float& z) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A jolt leaves raw_ untouched, so once the queue is empty the next call answers with the latest
  // sample again.
  if (!jolts_.empty()) {
    x = jolts_.front()[0];
    y = jolts_.front()[1];
    z = jolts_.front()[2];
    jolts_.pop_front();
    // The count covers jolts at the front of the queue, so it shrinks with each one taken and
    // never exceeds the queue's size, which the erase in frameEnds relies on.
    if (joltsAtFrameBegin_ > 0) --joltsAtFrameBegin_;
    joltTaken_ = true;
    return;
  }
  x = raw_[0];
  y = raw_[1];
  z = raw_[2];
}

void AccelerometerIPhone::getFilteredAcceleration(float& x, float& y, float& z) const {
  std::lock_guard<std::mutex> lock(mutex_);
  x = filtered_[0];
  y = filtered_[1];
  z = filtered_[2];
}

void AccelerometerIPhone::onAcceleration(float x, float y, float z) {
  std::lock_guard<std::mutex> lock(mutex_);
  const float k = filterFactor_;
  const float sample[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    // The factor is the new sample's weight. With k = 0.25 and a start at 0, two samples of 1 give
    // 0.25, then 0.25 * 0.75 + 0.25 = 0.4375. With k = 1 the result equals the raw sample.
    filtered_[i] = filtered_[i] * (1.0f - k) + sample[i] * k;
    raw_[i] = sample[i];
  }
}

void AccelerometerIPhone::onJolt(float x, float y, float z) {
  std::lock_guard<std::mutex> lock(mutex_);
  jolts_.push_back({x, y, z});
}

void AccelerometerIPhone::frameBegins() {
  std::lock_guard<std::mutex> lock(mutex_);
  joltsAtFrameBegin_ = jolts_.size();
  joltTaken_ = false;
}

void AccelerometerIPhone::frameEnds() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Jolts that came during the frame may have come after its reading: they wait a frame.
  if (!joltTaken_) jolts_.erase(jolts_.begin(), jolts_.begin() + static_cast<std::ptrdiff_t>(joltsAtFrameBegin_));
  joltsAtFrameBegin_ = 0;
}
