/*
 * Runs a tapped entry's confirmation: set() with state 1 asks for the scene's input and starts the
 * tween, and advance() plays it out and returns to idle through set() with state 0.
 */
#include "game/ui/ModalSelect.h"

#include "game/ui/Scene.h"
#include "game/ui/Widget.h"

void ModalSelect::set(Widget* owner, int32_t s) {
  selectState = s;
  Scene* scene = owner ? owner->getScene() : nullptr;
  if (s == 1) {
    if (scene) scene->setModalWidget(owner);
    selectTween.start(0, Tween::START_RESTART);
  } else if (scene) {
    scene->clearModalWidget(owner);
  }
}

bool ModalSelect::advance(Widget* owner, int32_t elapsedMs) {
  if (selectState != 1) return false;
  selectTween.advance(elapsedMs);
  if (selectTween.isRunning()) return false;
  set(owner, 0);
  // True comes once per confirmation, as the state is 0 from here on.
  return true;
}
