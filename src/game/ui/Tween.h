#pragma once
// A small animated value for UI effects: elapsed milliseconds counted against a duration
// and turned into a float by one of seven fixed curves (kinds 0 to 6).
#include <cstdint>

class Tween {
 public:
  static constexpr int32_t FLAG_RUNNING = 2;
  static constexpr int32_t FLAG_LOOP = 4;
  static constexpr int32_t START_RESTART = 16;

  Tween() { reset(); }
  void reset() {
    kind = -1;
    elapsed = 0;
    duration = 0;
    flags = 0;
  }
  // Start flags: 4 loop, 16 restart even when the same kind is set.
  void start(int32_t kind, int32_t startFlags);
  // A tween without a curve (kind -1) of the given duration.
  void startTimed(int32_t durationMs, int32_t startFlags);
  // True exactly when this call ends a non-looping tween.
  bool advance(int32_t elapsedMs);
  void setRunning(bool running) { flags = running ? (flags | FLAG_RUNNING) : (flags & ~FLAG_RUNNING); }
  bool isRunning() const { return (flags & FLAG_RUNNING) != 0; }
  float getValue() const;
  // The dialog's bounce: the value of a kind-2 tween.
  float valuePopSmall() const { return getValue(); }
  float getProgress() const;
  float getRemaining() const { return 1.0f - getProgress(); }

  static int32_t durationOf(int32_t kind);

  int32_t kind;
  int32_t elapsed;
  int32_t duration;
  int32_t flags;
};
