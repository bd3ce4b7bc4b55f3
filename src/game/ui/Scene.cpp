#include "game/ui/Scene.h"

#include "platform/engine/AppEngine.h"

Scene::Scene(AppEngine* a)
    : app(a), zibState(a ? a->getZibState() : nullptr), zibWorld(a ? a->getZibWorld() : nullptr) {}

Scene::~Scene() = default;

void Scene::handleEvent(int32_t /*type*/, const midp::array<int32_t>& /*data*/) {}

void Scene::update(int32_t /*elapsedMs*/) {}

void Scene::resetTouch() {
  if (app) app->clearPointerQueue();
}
