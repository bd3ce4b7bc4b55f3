#include "bridges/SpywareEventTracker.h"

#include <string>

#include "bridges/QZSpywareManager.h"
#include "platform/engine/AppEngine.h"
#include "runtime/String.h"

namespace {
std::string slotText(midp::String* name) { return name ? name->toUtf8() : std::string(); }
}  // namespace

SpywareEventTracker* SpywareEventTracker::getInstance() {
  static SpywareEventTracker instance;
  return &instance;
}

bool SpywareEventTracker::isTrackingEnabled() const {
  return QZSpywareManager::getInstance()->isLoggingEnabled();
}

void SpywareEventTracker::setTrackingEnabled(bool enabled) {
  QZSpywareManager::getInstance()->setLoggingEnabled(enabled);
}

void SpywareEventTracker::trackOptionChanged(int32_t optionId, bool on) {
  int32_t event;
  switch (optionId) {
    case 2101:
      event = 221;
      break;
    case 2102:
      event = 222;
      break;
    case 2104:
      event = 223;
      break;
    case 2105:
      event = 224;
      break;
    default:
      return;
  }
  QZSpywareManager::getInstance()->logEventString(event, on ? "on" : "off");
}

void SpywareEventTracker::trackGameStarted(int32_t slot, midp::String* name) {
  midp::ReferenceCountedPointer<midp::String> held(name);
  QZSpywareManager::getInstance()->logEventStrings(EVENT_GAME_STARTED, slotText(name), std::to_string(slot));
}

void SpywareEventTracker::trackGameDeleted(int32_t slot, midp::String* name) {
  midp::ReferenceCountedPointer<midp::String> held(name);
  ++menuReports.gamesDeleted;
  menuReports.lastDeletedSlot = slot;
  menuReports.lastDeletedName = name ? name->toUtf8() : std::string();
}

void SpywareEventTracker::trackGameLoaded() {
  AppEngine* engine = AppEngine::getInstance();
  int32_t slot = engine ? engine->getCurrentSlot() : 0;
  QZSpywareManager::getInstance()->logEventStrings(
      EVENT_GAME_LOADED, slotText(engine ? engine->getCurrentSlotName() : nullptr), std::to_string(slot));
}

void SpywareEventTracker::trackEvent249(const std::string& text) {
  QZSpywareManager::getInstance()->logEventString(249, text);
}

void SpywareEventTracker::trackMiniGameResult(const std::string& name, bool success, const std::string& result) {
  QZSpywareManager::getInstance()->logEventStrings(success ? 250 : 251, name, result);
}

void SpywareEventTracker::trackCareer(int32_t career) {
  static const char* const kCareerNames[] = {"CULINARY", "BUSINESS", "POLITICS", "BIOLOGY", "CRIMINAL"};
  const char* name = career >= 0 && career < 5 ? kCareerNames[career] : "NONE";
  QZSpywareManager::getInstance()->logEventString(EVENT_CAREER, name);
}

void SpywareEventTracker::trackDreamFulfilled(int32_t goal) {
  static const char* const kGoalNames[] = {
      "TRYFISHING",        "TRYCOOKING",           "BUYFISHING",
      "BUYGARDENING",      "BUYTOOLKIT",           "BUYSTOVE",
      "BUYBATH",           "COOKING",              "FISHING",
      "REPAIRING",         "MEETZIB",              "BEFRIENDZIB",
      "HAVEROMANTIC",      "MAKEENEMY",            "LAUGHZIB",
      "ANNOYZIB",          "INSULTZIB",            "CREEPZIBOUT",
      "SLAPAZIB",          "GETAJOB",              "BUYSOMETHING",
      "CATCHAFISH",        "CATCHATROUT",          "CATCHASALMON",
      "CATCHACATFISH",     "REPAIRSOMETHING",      "NEWRECIPE",
      "COOKSOMETHING",     "COOKCHEESETOAST",      "COOKSTEAK",
      "COOKMINISTRONE",    "GROWSOMETHING",        "GROWCARROTS",
      "GROWCORN",          "GROWTOMATO",           "WATCHTV",
      "KICKTRASHCAN",      "SLEEPOTHERBED",        "USEOTHERSHOWER",
      "USEOTHERTOILET",    "UPGRADECOUCH",         "UPGRADETV",
      "ACCUMULATEKRENITS", "CATCHFISH",            "HARVESTCROPS",
      "STAYENTERTAINED",   "STAYFED",              "STAYRESTED",
      "STAYCLEAN",         "MEETEVERYZIB",         "MAKEZIBJEALOUS",
      "SLEEPINBEDS",       "WOOHOO",               "GETPROMOTED",
      "CAREER",            "CRAZY_USETOILETS",     "CRAZY_USESHOWERS",
      "CRAZY_CREEPOUT",    "CRAZY_WATCHSLEEP",     "PROMISCUOUS_ROMANTIC",
      "PROMISCUOUS_WOOHOO", "MATERIALISTIC_KRENITS", "MATERIALISTIC_HOUSE",
      "MATERIALISTIC_FURNITURE", "NICEGUY_MARRIED", "NICEGUY_LIKEME",
      "HATEFUL_HATEME",    "HATEFUL_SLAPPEOPLE",   "HATEFUL_INSULTPEOPLE",
      "HATEFUL_KICKTRASHCANS", "JACKOFTRADES_TOPFISHING", "JACKOFTRADES_TOPREPAIRING",
      "JACKOFTRADES_TOPCOOKING", "DEMO_MYSTERY",   "DEMO_EXPLORE_WORLD"};
  constexpr int32_t count = static_cast<int32_t>(sizeof(kGoalNames) / sizeof(kGoalNames[0]));
  static_assert(count == 75, "one name per goal");
  if (goal < 0 || goal >= count) return;
  QZSpywareManager::getInstance()->logEventString(EVENT_DREAM_FULFILLED, kGoalNames[goal]);
}
