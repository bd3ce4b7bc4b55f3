/*
 * Answers small questions about the scene's simulation, active person and screen width, and
 * forwards analytics. Each tracking method first enters the call in the scene's bounded request
 * list through record, then passes it to the shared SpywareEventTracker.
 */
#include "game/scenegame/SceneGame.h"

#include "bridges/MediaPicker.h"
#include "bridges/SpywareEventTracker.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

SceneGame::SceneGame(AppEngine* a) : Scene(a) {}

midp::Class* SceneGame::getClass() { return new midp::NamedClass("SceneGame"); }

// An attached simulation wins over the application's; the result is null when there is neither, so
// callers must check it.
ZibState* SceneGame::getSimulation() const {
  if (simulation) return simulation;
  return getApp() ? getApp()->getZibState() : nullptr;
}

bool SceneGame::isActiveZibAtWork() const {
  return activeZib && activeZib->getCurrentAction() == life::ACTION_GOTOWORK;
}

// Exact matches only: a width of 360 answers false, as does a missing adapter.
bool SceneGame::isCompactScreen() {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (!screen) return false;
  const int32_t w = screen->getScreenWidth();
  return w == 400 || w == 320;
}

void SceneGame::trackAction(int32_t action) {
  record("trackAction", action, 0, 0);
  SpywareEventTracker::getInstance()->trackAction(action);
}

// The name must not be null, since it is appended to a std::string; "abc" is recorded as
// "event:abc". The local pointer holds the converted text during the tracker call.
void SceneGame::trackNamedEvent(const char* name) {
  record(std::string("event:") + name, 0, 0, 0);
  midp::ReferenceCountedPointer<midp::String> text(midp::String::fromUtf8(name));
  SpywareEventTracker::getInstance()->trackNamedEvent(text.get());
}

void SceneGame::trackScreen(const char* name) {
  record(std::string("screen:") + name, 0, 0, 0);
  midp::ReferenceCountedPointer<midp::String> text(midp::String::fromUtf8(name));
  SpywareEventTracker::getInstance()->trackScreen(text.get());
}
