#pragma once
// The API's 48-bit linear congruential generator: a seed gives the same sequence as
// java.util.Random.
#include <cstdint>

#include "runtime/Object.h"

namespace midp {

class Random : public Object {
 public:
  // Seeded from System::currentTimeMillis.
  Random();
  explicit Random(int64_t seed) { setSeed(seed); }

  Class* getClass() override;

  void setSeed(int64_t s) { seed_ = (static_cast<uint64_t>(s) ^ kMultiplier) & kMask; }
  int32_t next(int32_t bits) {
    seed_ = (seed_ * kMultiplier + 0xB) & kMask;
    return static_cast<int32_t>(static_cast<int64_t>(seed_) >> (48 - bits));
  }
  int32_t nextInt() { return next(32); }
  // Uniform in 0 .. n-1 for n > 0; nextInt(0) returns 0 and consumes one step.
  int32_t nextInt(int32_t n);

 private:
  static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
  static constexpr uint64_t kMask = (1ULL << 48) - 1;
  uint64_t seed_ = 0;
};

// "java.lang.Long": the boxed 64-bit integer media players hand to their listeners.
class Long : public Object {
 public:
  explicit Long(int64_t value) : value_(value) {}
  Class* getClass() override { return new NamedClass("java.lang.Long"); }
  int64_t longValue() const { return value_; }

 private:
  // A player hands the same Long to its next event when no listener kept the last one.
  friend class Player;
  int64_t value_;
};

}  // namespace midp
