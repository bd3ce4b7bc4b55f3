#pragma once
// The game's telemetry vocabulary: one operation per game event, each turning the current
// game state (slot, player, map, location) into telemetry events of the telemetry
// manager. The tracker always sends; the online layer drops the records while the player
// has switched telemetry off. Its name tables exist for telemetry alone and are sent
// letter for letter; a number outside its table sends nothing and logs one line.
#include <cstdint>
#include <string>

#include "platform/engine/ConstantsAggregate.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

class SpywareEventTracker : public ConstantsAggregateB {
 public:
  static constexpr int32_t EVENT_ZIB_NEW = 241;
  static constexpr int32_t EVENT_ZIB_EDITED = 242;
  static constexpr int32_t EVENT_FLOOR_BOUGHT = 243;
  static constexpr int32_t EVENT_WALLPAPER_BOUGHT = 244;
  static constexpr int32_t EVENT_SCREEN = 246;
  static constexpr int32_t EVENT_OBJECT_BOUGHT = 247;
  static constexpr int32_t EVENT_SCREEN_CLOSED = 248;
  static constexpr int32_t EVENT_LANGUAGE = 225;
  static constexpr int32_t EVENT_GAME_STARTED = 226;
  static constexpr int32_t EVENT_GAME_DELETED = 227;
  static constexpr int32_t EVENT_PROGRESS_RESET = 228;
  static constexpr int32_t EVENT_GAME_LOADED = 229;
  static constexpr int32_t EVENT_PLAY_TIME = 230;
  static constexpr int32_t EVENT_SESSION = 231;
  static constexpr int32_t EVENT_DREAM_FULFILLED = 252;
  static constexpr int32_t EVENT_LOCATION_ENTERED = 253;
  static constexpr int32_t EVENT_LOCATION_LEFT = 254;
  static constexpr int32_t EVENT_NAMED = 255;
  static constexpr int32_t EVENT_CAREER = 256;
  static constexpr int32_t EVENT_ACTION = 257;
  static constexpr int32_t EVENT_MENU = 442;

  // The name tables, in index order.
  enum class Table { Careers, LifetimeWishes, Traits, Houses, Dreams, Actions, Walls, Floors };
  static int32_t tableSize(Table table);
  // Null for an index outside the table.
  static const char* tableName(Table table, int32_t index);

  static SpywareEventTracker* getInstance();
  ~SpywareEventTracker() override = default;

  bool isTrackingEnabled() const;
  void setTrackingEnabled(bool enabled);
  // Options 2101, 2102, 2104 and 2105 as events 221 to 224 with "on" or "off".
  void trackOptionChanged(int32_t optionId, bool on);
  // The localisation manager's language, "fr_FR", "es_ES" and "zh_CN" as their codes.
  void trackLanguageChanged();
  void trackGameStarted(int32_t slot, midp::String* name);
  void trackGameDeleted(int32_t slot, midp::String* name);
  void trackProgressReset();
  // The current slot; play time runs from here.
  void trackGameLoaded();
  void trackPlayTime();
  void trackSessionEvent();
  void trackNamedEvent(midp::String* name);
  void trackMenuEvent();
  // Keeps the player's appearance before an edit.
  void rememberZib();
  // A new person (false) or the edit of the player (true).
  void trackZibCreated(bool edited);
  void trackLocationEntered();
  void trackLocationLeft();
  void trackTownMap(bool entered);
  void trackLakeside(bool entered);
  void trackStreetside(bool entered);
  void trackHouse(int32_t houseId, bool entered);
  void trackScreen(midp::String* name);
  void trackScreenWithText();
  void trackEvent249(midp::String* text);
  void trackMiniGameResult(midp::String* game, bool success, midp::String* outcome);
  // The same for the scene's own texts.
  void trackEvent249(const std::string& text);
  void trackMiniGameResult(const std::string& name, bool success, const std::string& result);
  void trackDreamFulfilled(int32_t dream);
  void trackAction(int32_t action);
  // The player's career as the simulation that changed it holds it: "unemployed" (career
  // -1), or its name and level.
  void trackCareer(int32_t career, int32_t level);
  void trackWallpaperBought(int32_t pattern);
  void trackFloorBought(int32_t pattern);
  void trackObjectBought(int32_t itemType, int32_t count);
  void trackObjectPlaced(int32_t objectType);

  // Diagnostics read by the menu's tests.
  struct MenuReports {
    int32_t gamesDeleted = 0;
    int32_t lastDeletedSlot = -1;
    std::string lastDeletedName;
  };
  const MenuReports& getMenuReports() const { return menuReports; }
  int32_t getProgressResetCount() const { return progressResets; }
  int32_t getLanguageChangeCount() const { return languageChanges; }
  int32_t getZibsRememberedCount() const { return zibsRemembered; }
  int32_t getZibsCreatedCount() const { return zibsCreated; }
  int32_t getZibsEditedCount() const { return zibsEdited; }
  int32_t getLocationKind() const { return locationKind; }
  midp::String* getCurrentScreen() const { return currentScreen.get(); }
  void resetMenuReportsForTesting();
  // Tests: the state of a fresh tracker.
  void resetForTesting();

 private:
  SpywareEventTracker();
  // The table's name, or null after one log line naming the table and index.
  static const char* checkedName(Table table, int32_t index);
  void sendLocation(bool entered);

  int64_t playStart = -1;
  int32_t rememberedAppearance[10];
  int32_t locationKind = -1;
  int32_t locationId = -1;
  midp::ReferenceCountedPointer<midp::String> currentScreen;

  MenuReports menuReports;
  int32_t progressResets = 0;
  int32_t languageChanges = 0;
  int32_t zibsRemembered = 0;
  int32_t zibsCreated = 0;
  int32_t zibsEdited = 0;
};
