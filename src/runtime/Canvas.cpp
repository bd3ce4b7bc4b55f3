/*
 * Maps keypad keys to game actions and back, and hands repaint requests to the display the canvas
 * is on.
 */
#include "runtime/Canvas.h"

#include "runtime/Display.h"

namespace midp {

Class* Canvas::getClass() { return new NamedClass("javax.microedition.lcdui.Canvas"); }

int32_t Canvas::getGameAction(int32_t keyCode) {
  switch (keyCode) {
    case KEY_NUM2:
      return UP;
    case KEY_NUM4:
      return LEFT;
    case KEY_NUM5:
      return FIRE;
    case KEY_NUM6:
      return RIGHT;
    case KEY_NUM8:
      return DOWN;
    // Actions (1 to 12) and key codes (35 to 57) do not overlap, so one switch can accept both.
    case UP:
    case LEFT:
    case RIGHT:
    case DOWN:
    case FIRE:
    case GAME_A:
    case GAME_B:
    case GAME_C:
    case GAME_D:
      return keyCode;
    default:
      return 0;
  }
}

int32_t Canvas::getKeyCode(int32_t gameAction) {
  switch (gameAction) {
    case UP:
      return KEY_NUM2;
    case LEFT:
      return KEY_NUM4;
    case RIGHT:
      return KEY_NUM6;
    case DOWN:
      return KEY_NUM8;
    case FIRE:
    // These share FIRE's key, so the round trip loses them: GAME_A (9) gives 53, which
    // getGameAction turns into FIRE (8).
    case GAME_A:
    case GAME_B:
    case GAME_C:
    case GAME_D:
      return KEY_NUM5;
    default:
      if (gameAction == KEY_POUND || gameAction == KEY_STAR ||
          (gameAction >= KEY_NUM0 && gameAction <= KEY_NUM9))
        return gameAction;
      return 0;
  }
}

void Canvas::repaint(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Display::setCurrent clears this link on the screen it replaces, so later requests from that
  // screen are dropped.
  if (Display* d = getDisplay()) d->repaint(x, y, width, height);
}

void Canvas::serviceRepaints() {
  if (Display* d = getDisplay()) d->serviceRepaints();
}

}  // namespace midp
