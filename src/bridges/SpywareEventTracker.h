#pragma once
// The game events reported to analytics: option changes, games started and loaded, and the
// player's telemetry choice. Each report becomes one telemetry event of the analytics bridge.
#include <cstdint>
#include <string>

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
  // A mini-game started (249, its name) and ended (250 on success, else 251; its name and
  // "success", "fail" or "cancel").
  void trackEvent249(const std::string& text);
  void trackMiniGameResult(const std::string& name, bool success, const std::string& result);
  // A progress reset from the shared options; counted until the bridge sends it.
  void trackProgressReset() { ++progressResets; }
  int32_t getProgressResetCount() const { return progressResets; }

  // The menu's reports, recorded until the analytics bridge sends them: a deleted game
  // (slot and name), a new language, the player's Zib remembered before an edit, and a Zib
  // created (true: an edit of a running game).
  void trackGameDeleted(int32_t slot, midp::String* name);
  void trackLanguageChanged() { ++languageChanges; }
  void rememberZib() { ++zibsRemembered; }
  void trackZibCreated(bool edited) { edited ? ++zibsEdited : ++zibsCreated; }
  struct MenuReports {
    int32_t gamesDeleted = 0;
    int32_t lastDeletedSlot = -1;
    std::string lastDeletedName;
  };
  const MenuReports& getMenuReports() const { return menuReports; }
  int32_t getLanguageChangeCount() const { return languageChanges; }
  int32_t getZibsRememberedCount() const { return zibsRemembered; }
  int32_t getZibsCreatedCount() const { return zibsCreated; }
  int32_t getZibsEditedCount() const { return zibsEdited; }
  void resetMenuReportsForTesting() {
    menuReports = {};
    languageChanges = zibsRemembered = zibsCreated = zibsEdited = 0;
  }

 private:
  SpywareEventTracker() = default;
  int32_t progressResets = 0;
  MenuReports menuReports;
  int32_t languageChanges = 0;
  int32_t zibsRemembered = 0;
  int32_t zibsCreated = 0;
  int32_t zibsEdited = 0;
};
