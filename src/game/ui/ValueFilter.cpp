/*
 * Smooths a target value with a digital filter whose weights the constructor works out once from
 * the time constant. The constructor sizes the taps before it fills their history, and update then
 * turns elapsed time into whole steps. Each step puts the target into a ring of past inputs, sums
 * the weighted inputs and subtracts the weighted past outputs. getValue blends the last two
 * outputs by the time left over, so what it returns trails the newest step.
 */
#include "game/ui/ValueFilter.h"

#include <cmath>

#include "host/foundation/Log.h"

ValueFilter::ValueFilter(int32_t t, float timeConstantMs, float initialValue) : type(t) {
  if (type < 0 || type > 2) {
    // Another type would leave the filter without taps, and a step would run over them.
    ZLOG_WARN("ValueFilter: unknown type %d taken as the window filter", type);
    type = 0;
  }
  if (type == 0) initWindow(timeConstantMs);
  if (type == 1) initLowPass(timeConstantMs);
  if (type == 2) initHighPass(timeConstantMs);
  target = initialValue;
  reset(initialValue);
}

void ValueFilter::allocateTaps() {
  inputCoefficients = midp::array<float>(inputTaps);
  inputHistory = midp::array<float>(inputTaps);
  feedbackCoefficients = midp::array<float>(outputTaps > 0 ? outputTaps : 0);
  outputHistory = midp::array<float>(outputTaps > 0 ? outputTaps : 0);
}

// The tap count is at least 4 and even, so the weights can be mirrored: 4 taps get 0, 0.5, 0.5, 0.
void ValueFilter::initWindow(float t) {
  outputTaps = 0;
  int32_t n = std::isfinite(t) && t > 0 ? static_cast<int32_t>(std::fmin(t / 30.0f, 1.0e6f)) : 0;
  if (n < 3) n = 3;
  if (n & 1) n += 1;
  inputTaps = n;
  allocateTaps();
  float sum = 0;
  for (int32_t k = 0; k < n / 2; ++k) {
    const float w = smoothstep(static_cast<float>(k) * (2.0f / static_cast<float>(n)));
    inputCoefficients[k] = w;
    inputCoefficients[n - 1 - k] = w;
    sum += 2 * w;
  }
  // Weights that sum to 1 let a steady target come through unchanged.
  for (int32_t k = 0; k < n; ++k) inputCoefficients[k] /= sum;
}

void ValueFilter::initLowPass(float t) {
  inputTaps = 1;
  outputTaps = 1;
  allocateTaps();
  // The factor p leaves a tenth of the gap after t ms: for t = 300 it is about 0.794 per step.
  const float p = std::exp(std::log(0.1f) * 30.0f / t);
  feedbackCoefficients[0] = -p;
  inputCoefficients[0] = 1 + feedbackCoefficients[0];
}

void ValueFilter::initHighPass(float t) {
  inputTaps = 2;
  outputTaps = 1;
  allocateTaps();
  const float p = std::exp(std::log(0.1f) * 30.0f / t);
  feedbackCoefficients[0] = -p;
  inputCoefficients[0] = p;
  inputCoefficients[1] = -p;
}

void ValueFilter::reset(float v) {
  for (int32_t i = 0; i < inputHistory.length; ++i) inputHistory[i] = v;
  for (int32_t i = 0; i < outputHistory.length; ++i) outputHistory[i] = v;
  target = v;
  currentOutput = v;
  previousOutput = v;
}

void ValueFilter::update(int32_t elapsedMs) {
  accumulated += elapsedMs;
  while (accumulated >= kStepMs) {
    step();
    accumulated -= kStepMs;
  }
}

float ValueFilter::getValue() const {
  if (previousOutput == currentOutput) return currentOutput;
  const float t = static_cast<float>(accumulated) / static_cast<float>(kStepMs);
  return previousOutput * (1 - t) + currentOutput * t;
}

void ValueFilter::step() {
  previousOutput = currentOutput;
  currentOutput = 0;
  inputHistory[inputWrite] = target;
  // The write position moves backwards, so slot inputWrite + i holds the target from i steps ago.
  for (int32_t i = 0; i < inputTaps; ++i)
    currentOutput += inputHistory[(inputWrite + i) % inputTaps] * inputCoefficients[i];
  inputWrite -= 1;
  if (inputWrite < 0) inputWrite += inputTaps;
  // The window filter has no output history, and the modulo below would divide by zero.
  if (outputTaps < 1) return;
  for (int32_t i = 0; i < outputTaps; ++i)
    currentOutput -= outputHistory[(outputWrite + i) % outputTaps] * feedbackCoefficients[i];
  outputHistory[outputWrite] = currentOutput;
  outputWrite -= 1;
  if (outputWrite < 0) outputWrite += outputTaps;
}
