// Scene changes happen at the start of a frame, never inside a scene's own handling; the
// fade multiplies a grey level into the whole picture through the full-screen quad.
#include <algorithm>

#include "game/assets/QuadOverlay.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Scene.h"
#include "game/ui/SceneMenu.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {
constexpr int32_t kBlendAlpha = 64;
constexpr int32_t kBlendModulate = 66;
constexpr int32_t kDimColour = 0x50ffffff;

Scene* buildScene(AppEngine* engine, int32_t sceneId) {
  switch (sceneId) {
    case 1:
      return new SceneMenu(engine);
    case 2: {
      SceneGame* game = new SceneGame(engine);
      // The mini-games hang their pans and parts in the models the map objects carry; the
      // object keeps its model, so the root is lent, not handed over.
      game->setMapObjectModelSource([](MapObject* object) -> midp::Node* {
        midp::Model* model = object ? object->getModel() : nullptr;
        return model ? model->getGroup() : nullptr;
      });
      return game;
    }
    default:
      return nullptr;
  }
}
}  // namespace

bool AppEngine::performSceneChange(int32_t newSceneId, int32_t param) {
  // An id that names no scene is refused before anything changes: the current scene runs on.
  // (A replaced factory builds its scene before the old one ends.)
  midp::ReferenceCountedPointer<Scene> next(sceneFactory ? sceneFactory(this, newSceneId) : nullptr);
  bool known = sceneFactory ? next != nullptr : (newSceneId == 1 || newSceneId == 2);
  if (!known) {
    ZLOG_WARN("AppEngine: no scene with id %d; the change is refused", newSceneId);
    return false;
  }
  if (scene) {
    midp::ReferenceCountedPointer<Scene> old = scene;
    scene = nullptr;
    old->end(newSceneId, param);
    onSceneEnded();
  }
  resetFade();
  sceneId = newSceneId;
  if (!next) next = buildScene(this, newSceneId);
  scene = next;
  scene->start(param);
  clearHeldKeys();
  clearSoftKeys();
  repaint();
  return true;
}

void AppEngine::startFadeIn() {
  fadeLevel = kFadeOpaque;
  fadeDirection = -1;
  fadeActive = true;
  fadeFinished = false;
}

void AppEngine::startFadeOut() { startFadeOutFrom(0); }

void AppEngine::startFadeOutFrom(int32_t level) {
  fadeLevel = level;
  fadeDirection = 1;
  fadeActive = true;
  fadeFinished = false;
}

void AppEngine::resetFade() {
  fadeLevel = kFadeOpaque;
  fadeDirection = -1;
  fadeActive = false;
}

void AppEngine::advanceFade(int32_t elapsedMs) {
  int32_t steps = std::min(elapsedMs, kMaxSceneStepMs) >> 3;
  if (fadeActive) fadeLevel += fadeDirection * fadeSpeed * steps;
  if (fadeDirection >= 1 && fadeLevel >= kFadeOpaque) {
    fadeLevel = kFadeOpaque;
    fadeActive = false;
  } else if (fadeDirection < 0 && fadeLevel < 1) {
    fadeLevel = 0;
    fadeActive = false;
  }
}

void AppEngine::paintFadeOverlay(midp::Graphics* g) {
  quadOverlay->setViewport(0, 0, getWidth(), getHeight());
  quadOverlay->setBlending(kBlendModulate);
  quadOverlay->setColor(fadeLevel);
  quadOverlay->render(g);
}

void AppEngine::drawDimOverlay(midp::Graphics* g) {
  quadOverlay->setViewport(0, 0, getWidth(), getHeight());
  quadOverlay->setBlending(kBlendAlpha);
  quadOverlay->setColor(kDimColour);
  quadOverlay->render(g);
}

void AppEngine::drawColourOverlay(midp::Graphics* g, int32_t blending, int32_t argb, int32_t x, int32_t y,
                                  int32_t width, int32_t height) {
  quadOverlay->setBlending(blending);
  quadOverlay->setViewport(x, y, width, height);
  quadOverlay->setColor(argb);
  quadOverlay->render(g);
}
