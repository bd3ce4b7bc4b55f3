#pragma once
// The game events reported to analytics: option changes, games started and loaded, and the
// player's telemetry choice. Each report becomes one telemetry event of the analytics bridge.
#include <cstdint>

namespace midp {
class String;
}

class SpywareEventTracker {
 public:
  static constexpr int32_t EVENT_GAME_STARTED = 226;
  static constexpr int32_t EVENT_GAME_LOADED = 229;
  static constexpr int32_t EVENT_CAREER = 256;
  static constexpr int32_t EVENT_DREAM_FULFILLED = 252;

  static SpywareEventTracker* getInstance();
  virtual ~SpywareEventTracker() = default;

  bool isTrackingEnabled() const;
  void setTrackingEnabled(bool enabled);
  // Options 2101, 2102, 2104 and 2105 as events 221 to 224 with "on" or "off"; other ids
  // send nothing.
  void trackOptionChanged(int32_t optionId, bool on);
  void trackGameStarted(int32_t slot, midp::String* name);
  // The current slot of the engine, by name and number.
  void trackGameLoaded();
  // The player's new career by its constant name ("CULINARY" to "CRIMINAL"; "NONE" when
  // the player quit or was fired).
  void trackCareer(int32_t career);
  // A fulfilled dream by its goal's constant name ("TRYFISHING" to "DEMO_EXPLORE_WORLD").
  void trackDreamFulfilled(int32_t goal);
  // A progress reset from the shared options; counted until the bridge sends it.
  void trackProgressReset() { ++progressResets; }
  int32_t getProgressResetCount() const { return progressResets; }

 private:
  SpywareEventTracker() = default;
  int32_t progressResets = 0;
};
