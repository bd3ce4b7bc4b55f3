/*
 * Supplies the application's shared instance, its random numbers, and dream records kept as
 * 128-bit sets of four 32-bit words.
 */
#include "platform/AppEngine.h"

#include <bit>

AppEngine::AppEngine() : random(new midp::Random()) {}

AppEngine::~AppEngine() = default;

AppEngine* AppEngine::getInstance() {
  static AppEngine* instance = new AppEngine();  // created on first use, never destroyed
  return instance;
}

int32_t AppEngine::randomRange(int32_t low, int32_t high) {
  // Both ends are included: randomRange(3, 5) draws 0 to 2 and adds 3. An empty or reversed range
  // gives low without drawing.
  if (high <= low) return low;
  return low + random->nextInt(high + 1 - low);
}

void AppEngine::setRandomSeed(int64_t seed) { random->setSeed(seed); }

bool AppEngine::testBit(const uint32_t (&bits)[4], int32_t goal) {
  if (goal < 0 || goal >= 128) return false;
  // Goal 37 is bit 5 of word 1: 37 >> 5 = 1, 37 & 31 = 5.
  return (bits[goal >> 5] >> (goal & 31)) & 1u;
}

void AppEngine::setBit(uint32_t (&bits)[4], int32_t goal) {
  if (goal < 0 || goal >= 128) return;
  bits[goal >> 5] |= 1u << (goal & 31);
}

void AppEngine::markDreamDiscovered(int32_t goal) { setBit(discoveredDreams, goal); }
void AppEngine::markDreamFulfilled(int32_t goal) { setBit(fulfilledDreams, goal); }
bool AppEngine::isDreamDiscovered(int32_t goal) const { return testBit(discoveredDreams, goal); }

bool AppEngine::isDreamFulfilled(int32_t goal) const {
  return testBit(lifetimeFulfilledDreams, goal) || testBit(fulfilledDreams, goal);
}

int32_t AppEngine::countFulfilledDreams() const {
  int32_t n = 0;
  // Joining the two sets before counting keeps a dream present in both from counting twice: 0110 |
  // 0011 = 0111, three dreams.
  for (int i = 0; i < 4; ++i) n += std::popcount(lifetimeFulfilledDreams[i] | fulfilledDreams[i]);
  return n;
}
