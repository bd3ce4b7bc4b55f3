#pragma once
// A round button named by one id bit (1 << 0 to 1 << 28); the bit fixes its look and
// sound. A tap plays the sound, runs a 400 ms press animation and then reports the click
// to the scene as the key event 11 with the button's bit.
#include <cstdint>

#include "game/ui/Tween.h"
#include "game/ui/Widget.h"

class UiRenderer;

class Button : public Widget {
 public:
  static constexpr int32_t STATE_IDLE = 0;
  static constexpr int32_t STATE_PRESSED = 1;
  static constexpr int32_t STATE_PRESSED_OUTSIDE = 2;
  static constexpr int32_t STATE_CLICKED = 3;
  static constexpr int32_t kDefaultPressSprite = 120;

  explicit Button(int32_t idBit);

  // Paint flag 1: interactive.
  void paint(UiRenderer* renderer, int32_t x, int32_t y, int32_t paintFlags);
  void setState(int32_t s);
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;

  int32_t getState() const { return state; }
  int32_t getIdBit() const { return idBit; }
  int32_t getHitRadius() const { return hitRadius; }
  int32_t getBackgroundSprite() const { return backgroundSprite; }
  int32_t getFaceSprite() const { return faceSprite; }
  int32_t getInactiveFaceSprite() const { return inactiveFaceSprite; }
  int32_t getClickSound() const { return clickSound; }
  float getFaceScaleX() const { return faceScaleX; }
  float getPressScale() const { return pressScale; }
  const Tween& getTween() const { return tween; }
  bool isShowingPress() const;

 private:
  int32_t state = STATE_IDLE;
  int32_t pointerId = -1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t hitRadius = 35;
  Tween tween;
  int32_t idBit;
  int32_t buttonFlags = 0;
  int32_t backgroundSprite = -1;
  int32_t faceSprite = -1;
  int32_t inactiveFaceSprite = -1;
  float faceScaleX = 1.0f;
  float faceScaleY = 1.0f;
  int32_t pressSprite = -1;
  float pressScale = 1.0f;
  float pressAlpha = 0.5f;
  float pressOffsetX = 0.0f;
  float pressOffsetY = 0.0f;
  int32_t clickSound = -1;
};
