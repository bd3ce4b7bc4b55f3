#pragma once
// What the game's widgets read: the application of the widget's scene (else the running
// one), its simulation, town, texts and UI renderer, and the in-game scene when the widget
// belongs to it or it is the current one (each null when absent).
#include "game/assets/DLCHandler.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Widget.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"

namespace uisvc {

inline AppEngine* engine(const Widget* w = nullptr) {
  Scene* s = w ? w->getScene() : nullptr;
  return s && s->getApp() ? s->getApp() : AppEngine::getInstance();
}
inline ZibState* simulation(const Widget* w = nullptr) { return engine(w) ? engine(w)->getZibState() : nullptr; }
inline ZibWorld* town(const Widget* w = nullptr) { return engine(w) ? engine(w)->getZibWorld() : nullptr; }
inline midp::TextManager* texts(const Widget* w = nullptr) { return engine(w) ? engine(w)->getTextManager() : nullptr; }
inline UiRenderer* renderer(const Widget* w = nullptr) { return engine(w) ? engine(w)->getUiRenderer() : nullptr; }
inline SceneGame* gameScene(const Widget* w = nullptr) {
  if (auto* g = dynamic_cast<SceneGame*>(w ? w->getScene() : nullptr)) return g;
  return engine(w) ? engine(w)->getSceneGame() : nullptr;
}

// A content pack's tag image beside an entry of that pack; nothing for the game's own
// entries or a pack without its image.
inline void drawPackTag(midp::Graphics* g, int32_t pack, int32_t x, int32_t y) {
  midp::DLCHandler* packs = pack >= 0 ? midp::DLCHandler::getInstance() : nullptr;
  if (midp::Image* tag = packs ? packs->loadPackTagImage(pack) : nullptr)
    if (tag->getWidth() > 0) g->drawImage(tag, x, y, 18);
}

}  // namespace uisvc
