#pragma once
// A tapped entry's confirmation, shared by the game lists and the wheel menu: while a
// kind-0 tween (400 ms) plays the widget holds the scene's input, so further taps go
// nowhere; when it ends the input is given back and the owner reports the entry.
#include <cstdint>

#include "game/ui/Tween.h"

class Widget;

class ModalSelect {
 public:
  int32_t state() const { return selectState; }
  const Tween& tween() const { return selectTween; }
  // State 1 takes the scene's input for the owner and restarts the tween; any other state
  // gives the input back.
  void set(Widget* owner, int32_t s);
  // Plays a running confirmation; true when it ended in this call (the input given back).
  bool advance(Widget* owner, int32_t elapsedMs);
  // Back to idle without touching the scene (the owner is closing).
  void drop() { selectState = 0; }

 private:
  int32_t selectState = 0;
  Tween selectTween;
};
