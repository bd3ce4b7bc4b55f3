/*
 * Turns pointer events into one click report per tap and draws the button in its current state.
 * The id bit picks sprites and sound from a table at construction. paint stores the position that
 * handleEvent later hit-tests, so a button must be painted where it is to be touched. A press goes
 * through setState, which also makes the button the scene's modal widget. Release starts the
 * tween, and update reports the click to the scene once that tween has ended.
 */
#include "game/ui/Button.h"

#include "game/scenegame/SceneGame.h"
#include "game/ui/Scene.h"
#include "game/ui/UiRenderer.h"
#include "platform/engine/AppEngine.h"

// An explicit owner wins over the app's current scene. The result is null when there is neither,
// so callers check it.
Scene* Widget::getScene() const {
  if (owner) return owner;
  AppEngine* app = AppEngine::getInstance();
  return app ? app->getCurrentScene() : nullptr;
}

// Compares squared distances, so no root is needed, and squares in 64 bits so large offsets don't
// overflow. The rim counts as a hit: with radius 35, an offset of (21, 28) gives 441 + 784 = 1225
// = 35 * 35.
bool Widget::hitCircle(int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t radius) {
  const int64_t dx = px - cx, dy = py - cy;
  return static_cast<int64_t>(radius) * radius >= dx * dx + dy * dy;
}

// The right and bottom edges are outside: x 10 with width 5 takes 10 to 14, and a zero width or
// height takes nothing.
bool Widget::hitRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t width, int32_t height) {
  return px >= x && py >= y && px < x + width && py < y + height;
}

namespace {

struct ButtonLook {
  int32_t bit, background, face, inactive, sound;
};

// Background, face, inactive face and click sound by id bit (-1: none).
// The create-a-person quit button (0x1000) wears the cross of the other red button (0x40):
// the tick it would share with OK reads as a confirmation.
constexpr ButtonLook kLooks[29] = {
    {0x1, -1, 381, 381, 18},       {0x2, 119, 123, 123, 20},     {0x4, 119, 122, 122, 20},
    {0x8, 118, 125, 125, 21},      {0x10, 119, 122, -1, 20},     {0x20, 118, 125, 125, 21},
    {0x40, 121, 124, 124, 20},     {0x80, -1, -1, -1, 20},       {0x100, -1, 196, 197, 21},
    {0x200, -1, 193, 195, 21},     {0x400, -1, 192, 194, 21},    {0x800, -1, 162, 162, 21},
    {0x1000, 121, 124, 124, 20},   {0x2000, 118, 125, 125, 21},  {0x4000, -1, 198, -1, 21},
    {0x8000, -1, 441, -1, 21},     {0x10000, -1, 317, -1, 21},   {0x20000, -1, 318, -1, 21},
    {0x40000, -1, 319, -1, 21},    {0x80000, 119, 122, 122, 20}, {0x100000, -1, 178, -1, 18},
    {0x200000, -1, 163, 163, 21},  {0x400000, -1, 247, 247, 21}, {0x800000, -1, 246, -1, 21},
    {0x1000000, 27, 25, -1, 21},   {0x2000000, 27, 26, -1, 21},  {0x4000000, 118, 123, -1, 21},
    {0x8000000, 119, 123, -1, 21}, {0x10000000, -1, 245, -1, 21}};

}  // namespace

Button::Button(int32_t bit) : idBit(bit) {
  if (SceneGame::isCompactScreen()) hitRadius = 45;
  for (const ButtonLook& look : kLooks) {
    // A bit that isn't in the table keeps the -1 defaults: no background, no face and no sound.
    if (look.bit != bit) continue;
    backgroundSprite = look.background;
    faceSprite = look.face;
    inactiveFaceSprite = look.inactive;
    clickSound = look.sound;
  }
  // Runs after the compact-screen radius is set, so the 50 given here replaces both 35 and 45.
  switch (bit) {
    case 0x8000:
    case 0x10000:
    case 0x20000:
    case 0x40000:
      pressScale = 1.35f;
      break;
    case 0x200000:
      pressScale = 1.35f;
      pressOffsetX = -2.0f;
      pressOffsetY = -3.0f;
      hitRadius = 50;
      break;
    case 0x400000:
      // Flag 1 hides the face while the press shows, so sprite 248 replaces face 247 instead of
      // lying over it.
      buttonFlags = 1;
      pressSprite = 248;
      pressAlpha = 1.0f;
      hitRadius = 50;
      break;
    case 0x4000000:
      faceScaleX = -1.0f;
      break;
    default:
      break;
  }
}

bool Button::isShowingPress() const {
  return state == STATE_PRESSED || (state == STATE_CLICKED && tween.getValue() > 0.5f);
}

void Button::paint(UiRenderer* r, int32_t px, int32_t py, int32_t paintFlags) {
  const bool interactive = (paintFlags & 1) != 0;
  // Activation and the position update come before the renderer check, so they happen even when
  // nothing can be drawn.
  if (interactive) activate();
  x = px;
  y = py;
  const bool pressed = isShowingPress();
  if (!r) return;
  const float fx = static_cast<float>(px), fy = static_cast<float>(py);
  if (backgroundSprite >= 0) r->drawSprite(backgroundSprite, fx, fy, 1.0f, 1.0f, 1.0f, 0.0f);
  if (interactive) {
    if (faceSprite >= 0 && ((buttonFlags & 1) == 0 || !pressed))
      r->drawSprite(faceSprite, fx, fy, 1.0f, faceScaleX, faceScaleY, 0.0f);
  } else if (inactiveFaceSprite >= 0) {
    // With -1 here only the background remains: 0x10 shows 119 and no face.
    r->drawSprite(inactiveFaceSprite, fx, fy, 1.0f, faceScaleX, faceScaleY, 0.0f);
  }
  if (pressed)
    r->drawSprite(pressSprite >= 0 ? pressSprite : kDefaultPressSprite, fx + pressOffsetX, fy + pressOffsetY,
                  pressAlpha, pressScale, pressScale, 0.0f);
}

void Button::setState(int32_t s) {
  state = s;
  Scene* scene = getScene();
  if (s == STATE_CLICKED) {
    // The button stays modal through the animation, until the idle state releases it.
    if (scene) scene->setModalWidget(this);
    tween.start(0, Tween::START_RESTART);
  } else if (s == STATE_PRESSED || s == STATE_PRESSED_OUTSIDE) {
    if (scene) scene->setModalWidget(this);
  } else if (s == STATE_IDLE) {
    if (scene) scene->clearModalWidget(this);
  }
}

void Button::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  if (type < 0 || type > 2 || data.length < 3) return;
  const int32_t id = data[0], px = data[1], py = data[2];
  switch (state) {
    case STATE_IDLE:
      if (type == 0 && hitCircle(px, py, x, y, hitRadius)) {
        pointerId = id;
        setState(STATE_PRESSED);
      }
      break;
    case STATE_PRESSED:
    case STATE_PRESSED_OUTSIDE:
      // Only the pointer that began the press can move or end it; other fingers are ignored.
      if (id != pointerId) break;
      if (type == 1) {
        const int32_t next = hitCircle(px, py, x, y, hitRadius) ? STATE_PRESSED : STATE_PRESSED_OUTSIDE;
        if (next != state) setState(next);
      } else if (type == 2) {
        // Release goes by the state the last move left, without a new hit test. Sliding out
        // cancels the click, sliding back in restores it.
        if (state == STATE_PRESSED) {
          if (clickSound >= 0)
            if (Scene* scene = getScene()) scene->playSound(clickSound);
          setState(STATE_CLICKED);
        } else {
          setState(STATE_IDLE);
        }
      }
      break;
    // A clicked button ignores input until its animation ends, so a quick second tap can't report
    // twice.
    default:
      break;
  }
}

void Button::update(int32_t elapsedMs) {
  if (state != STATE_CLICKED) return;
  tween.advance(elapsedMs);
  if (!tween.isRunning()) {
    // Going idle first gives up the modal role before the scene's click handler runs.
    setState(STATE_IDLE);
    if (Scene* scene = getScene()) scene->onButtonClicked(idBit);
  }
}
