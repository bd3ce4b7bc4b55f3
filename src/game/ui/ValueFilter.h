#pragma once
// Turns a value that jumps into one that glides, independently of the frame rate: a small
// digital filter stepped every 30 ms of accumulated time and read between steps by linear
// interpolation. Type 0 is a symmetric smoothstep window, 1 a first-order low-pass and 2 a
// first-order high-pass.
#include <cstdint>

#include "runtime/array.h"

class ValueFilter {
 public:
  static constexpr int32_t kStepMs = 30;

  // A type other than 0, 1 or 2 is taken as 0 (logged).
  ValueFilter(int32_t type, float timeConstantMs, float initialValue);

  void reset(float v);
  void setTarget(float v) { target = v; }
  float getTarget() const { return target; }
  void update(int32_t elapsedMs);
  float getValue() const;
  void step();
  static float smoothstep(float t) { return 3 * t * t - 2 * t * t * t; }

  int32_t getType() const { return type; }
  int32_t getInputTapCount() const { return inputTaps; }
  float getInputCoefficient(int32_t i) const { return inputCoefficients[i]; }
  float getCurrentOutput() const { return currentOutput; }
  int32_t getAccumulatedTime() const { return accumulated; }

 private:
  void initWindow(float t);
  void initLowPass(float t);
  void initHighPass(float t);
  void allocateTaps();

  int32_t type;
  midp::array<float> feedbackCoefficients;
  midp::array<float> inputCoefficients;
  midp::array<float> inputHistory;
  midp::array<float> outputHistory;
  int32_t inputTaps = -1;
  int32_t outputTaps = -1;
  int32_t inputWrite = 0;
  int32_t outputWrite = 0;
  float previousOutput = 0;
  float currentOutput = 0;
  int32_t accumulated = 0;
  float target = 0;
};
