#pragma once
// A Displayable that paints itself through a Graphics and asks its Display for repaints.
#include <cstdint>

#include "runtime/Displayable.h"

namespace midp {

class Graphics;

class Canvas : public Displayable {
 public:
  // Game actions.
  static constexpr int32_t UP = 1;
  static constexpr int32_t LEFT = 2;
  static constexpr int32_t RIGHT = 5;
  static constexpr int32_t DOWN = 6;
  static constexpr int32_t FIRE = 8;
  static constexpr int32_t GAME_A = 9;
  static constexpr int32_t GAME_B = 10;
  static constexpr int32_t GAME_C = 11;
  static constexpr int32_t GAME_D = 12;
  // Key codes.
  static constexpr int32_t KEY_NUM0 = 48;
  static constexpr int32_t KEY_NUM1 = 49;
  static constexpr int32_t KEY_NUM2 = 50;
  static constexpr int32_t KEY_NUM3 = 51;
  static constexpr int32_t KEY_NUM4 = 52;
  static constexpr int32_t KEY_NUM5 = 53;
  static constexpr int32_t KEY_NUM6 = 54;
  static constexpr int32_t KEY_NUM7 = 55;
  static constexpr int32_t KEY_NUM8 = 56;
  static constexpr int32_t KEY_NUM9 = 57;
  static constexpr int32_t KEY_STAR = 42;
  static constexpr int32_t KEY_POUND = 35;

  Canvas() = default;
  ~Canvas() override = default;

  Class* getClass() override;

  // The keypad's game actions (2, 4, 5, 6, 8 are up, left, fire, right, down); a game
  // action passed as a key code answers itself; anything else 0.
  virtual int32_t getGameAction(int32_t keyCode);
  // The inverse; FIRE and GAME_A..D give KEY_NUM5; a key code passed as an action answers
  // itself; anything else 0.
  virtual int32_t getKeyCode(int32_t gameAction);
  virtual bool hasPointerEvents() { return false; }
  virtual bool hasPointerMotionEvents() { return false; }
  virtual bool hasRepeatEvents() { return false; }
  virtual bool isDoubleBuffered() { return true; }
  virtual void paint(Graphics* g) = 0;
  virtual void repaint() { repaint(0, 0, getWidth(), getHeight()); }
  // Forwarded to the owning display; nothing while the canvas is not on one.
  virtual void repaint(int32_t x, int32_t y, int32_t width, int32_t height);
  virtual void serviceRepaints();
  virtual void setFullScreenMode(bool /*fullScreen*/) {}
};

}  // namespace midp
