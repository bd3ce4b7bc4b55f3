#pragma once
// The application object. This is the part the life simulation calls today: the shared
// random numbers and the dream bookkeeping kept with the save slots. The frame loop,
// scenes, input and saves join it with the application shell.
#include <cstdint>

#include "runtime/Random.h"
#include "runtime/ReferenceCountedPointer.h"

class AppEngine {
 public:
  AppEngine();
  virtual ~AppEngine();
  AppEngine(const AppEngine&) = delete;
  AppEngine& operator=(const AppEngine&) = delete;

  static AppEngine* getInstance();

  // low + nextInt(high + 1 - low) of the shared generator: from low to high, both
  // included (a high below low gives low).
  int32_t randomRange(int32_t low, int32_t high);
  int32_t randomPercent() { return randomRange(0, 99); }
  // Restarts the shared generator (tests and replays).
  void setRandomSeed(int64_t seed);

  // Dream bookkeeping: 128 goal bits per set.
  void markDreamDiscovered(int32_t goal);
  void markDreamFulfilled(int32_t goal);
  bool isDreamDiscovered(int32_t goal) const;
  bool isDreamFulfilled(int32_t goal) const;
  int32_t countFulfilledDreams() const;
  bool isAllDreamsRewardGiven() const { return allDreamsRewardGiven; }

 private:
  static bool testBit(const uint32_t (&bits)[4], int32_t goal);
  static void setBit(uint32_t (&bits)[4], int32_t goal);

  midp::ReferenceCountedPointer<midp::Random> random;  // the shared generator
  uint32_t discoveredDreams[4] = {};
  uint32_t fulfilledDreams[4] = {};
  uint32_t lifetimeFulfilledDreams[4] = {};
  bool allDreamsRewardGiven = false;
};
