/*
 * Holds a screen's widgets, passes events to them and recognises gestures in the raw pointer
 * events. A pointer event goes first to the modal widget, or to the active widgets if there is
 * none, and then to recognise(), whose gestures come back through handleEvent() as events of their
 * own. Button clicks and list selections take the same way as key events. update() adds what
 * depends on time: holds, drag steps, the widgets' own progress and the tap effect.
 */
#include "game/ui/Scene.h"

#include <algorithm>

#include "game/assets/SoundManager.h"
#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/TextListPanel.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

Scene::Scene(AppEngine* a)
    : app(a),
      zibState(a ? a->getZibState() : nullptr),
      zibWorld(a ? a->getZibWorld() : nullptr),
      projection(4),
      gestureArgs(10),
      keyArgs(3),
      layoutBounds(6),
      stringSlots(kStringSlots) {
  // Button i answers to the id bit 1 << i, which bitIndex() turns back into i. The order of the
  // addWidget() calls here is also the order in which widgets are offered events.
  for (int32_t i = 0; i < kButtonCount; ++i) {
    buttons[i] = new Button(1 << i);
    addWidget(buttons[i]);
  }
  for (int32_t k = 0; k < kListCount; ++k) {
    lists[k] = new ListWidget(k);
    addWidget(lists[k]);
  }
  textListPanel = new TextListPanel();
  addWidget(textListPanel.get());
  dialogPanel = new DialogPanel();
  addWidget(dialogPanel.get());
}

Scene::~Scene() {
  // Cleared first, so that it does not point to a widget the next line lets go.
  modalWidget = nullptr;
  widgets.clear();
}

UiRenderer* Scene::getUiRenderer() const { return app ? app->getUiRenderer() : nullptr; }

midp::TextManager* Scene::getTextManager() const { return app ? app->getTextManager() : nullptr; }

// ---- widgets

void Scene::addWidget(Widget* widget) {
  if (!widget) return;
  widget->setOwner(this);
  widgets.emplace_back(widget);
}

bool Scene::removeWidget(Widget* widget) {
  auto it = std::find_if(widgets.begin(), widgets.end(), [&](const auto& w) { return w.get() == widget; });
  if (it == widgets.end()) return false;
  if (modalWidget == widget) modalWidget = nullptr;
  widgets.erase(it);
  return true;
}

void Scene::setModalWidget(Widget* widget) {
  // The first widget to ask keeps the input; a later request is ignored until the holder gives it
  // back.
  if (!modalWidget) modalWidget = widget;
}

void Scene::clearModalWidget(Widget* widget) {
  // A widget that is not the holder changes nothing here, so MenuPanel can set state 0 at any time
  // without taking the input from another.
  if (modalWidget == widget) modalWidget = nullptr;
}

void Scene::deactivateWidgets() {
  for (const auto& w : widgets) w->deactivate();
}

void Scene::dropInactiveModal() {
  // A widget such as MenuPanel becomes active again when painted. One that was deactivated and not
  // painted since must not go on holding the input, or the visible widgets would get no events.
  if (modalWidget && !modalWidget->isActive()) {
    Widget* dropped = modalWidget;
    dropped->close();
    modalWidget = nullptr;
  }
}

int32_t Scene::bitIndex(int32_t bit) {
  // An exact match is needed: 0x200000 gives 21, while 0 or a combination such as 6 gives -1.
  for (int32_t i = 0; i < kButtonCount; ++i)
    if (bit == (1 << i)) return i;
  return -1;
}

Button* Scene::getButton(int32_t idBit) const {
  const int32_t i = bitIndex(idBit);
  return i >= 0 ? buttons[i] : nullptr;
}

ListWidget* Scene::getList(int32_t kind) const {
  return (kind >= 0 && kind < kListCount) ? lists[kind] : nullptr;
}

int32_t Scene::listItemAt(int32_t kind, int32_t x, int32_t y) {
  ListWidget* list = getList(kind);
  return list ? list->itemAt(x, y) : -1;
}

// ---- events

bool Scene::isKeyEvent(int32_t type, const midp::array<int32_t>& data, int32_t mask) {
  return type == EVENT_KEY && data.length > 0 && (data[0] & mask) != 0;
}

void Scene::onButtonClicked(int32_t bit) {
  midp::array<int32_t> args(3);
  args[0] = bit;
  args[1] = 0;
  // No list item belongs to a button click; onListItemSelected() puts its item in this place.
  args[2] = -1;
  handleEvent(EVENT_KEY, args);
}

void Scene::onListItemSelected(int32_t item) {
  midp::array<int32_t> args(3);
  args[0] = KEY_LIST_SELECTION;
  args[1] = 0;
  args[2] = item;
  handleEvent(EVENT_KEY, args);
}

void Scene::handleEvent(int32_t type, const midp::array<int32_t>& data) {
  if (modalWidget) {
    // The extra reference keeps the widget alive even if its own handling removes it from the
    // scene.
    midp::ReferenceCountedPointer<Widget> held(modalWidget);
    modalWidget->handleEvent(type, data);
  } else {
    // By index: a widget's handling may add widgets to the list.
    for (size_t i = 0; i < widgets.size() && !modalWidget; ++i) {
      midp::ReferenceCountedPointer<Widget> w = widgets[i];
      if (w->isActive()) w->handleEvent(type, data);
    }
  }
  // Runs with a modal widget too, so the gesture state keeps following the fingers. As the raw
  // event was delivered above, a row is highlighted by the press before the tap arrives.
  if (type >= EVENT_POINTER_PRESSED && type <= EVENT_POINTER_RELEASED && data.length >= 3)
    recognise(type, data[0], data[1], data[2]);
}

// Goes idle without sending the end of a running drag, unlike changeGesture(0).
void Scene::resetTouch() {
  gestureState = 0;
  previousGestureState = 0;
  timeInState = 0;
  firstId = -1;
  secondId = -1;
  if (app) app->clearPointerQueue();
}

bool Scene::moved(int32_t which) const {
  const int32_t dx = which == 0 ? firstX - firstStartX : secondX - secondStartX;
  const int32_t dy = which == 0 ? firstY - firstStartY : secondY - secondStartY;
  // Squared lengths are compared, so no root is needed: 3 across and 4 down count as 25. The
  // 64-bit products cannot overflow for large distances.
  return static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy >= kMoveSquared;
}

void Scene::restartBoth() {
  firstStartX = firstX;
  firstStartY = firstY;
  secondStartX = secondX;
  secondStartY = secondY;
}

void Scene::sendGesture(int32_t type, int32_t count, const int32_t* values) {
  // A fresh array per event: a subclass may keep the one it was given.
  midp::array<int32_t> args(10);
  // Values start at index 1, so x and y of the first finger are at 1 and 2, just where raw pointer
  // events carry them.
  for (int32_t i = 0; i < count && i + 1 < 10; ++i) args[i + 1] = values[i];
  handleEvent(type, args);
}

void Scene::sendFirst(int32_t type) {
  const int32_t v[2] = {firstX, firstY};
  sendGesture(type, 2, v);
}

void Scene::sendBoth(int32_t type) {
  const int32_t v[4] = {firstX, firstY, secondX, secondY};
  sendGesture(type, 4, v);
}

// The states are 0 idle, 1 one finger down, 3 its drag, 4 two fingers down and 6 their drag; 2 and
// 5 are the taps, which send their event and fall back to 0 at once. The end of a drag is sent
// before the start of the next one.
void Scene::changeGesture(int32_t s) {
  const int32_t leaving = gestureState;
  previousGestureState = leaving;
  gestureState = s;
  timeInState = 0;
  if (leaving == 3) sendFirst(EVENT_DRAG_END);
  if (leaving == 6) sendBoth(EVENT_TWO_FINGER_DRAG_END);
  switch (s) {
    case 2:
      sendFirst(EVENT_TAP);
      gestureState = 0;
      if (app) app->clearPointerQueue();
      break;
    case 3:
      sendFirst(EVENT_DRAG_START);
      break;
    case 5:
      sendBoth(EVENT_TWO_FINGER_TAP);
      gestureState = 0;
      if (app) app->clearPointerQueue();
      break;
    case 6:
      sendBoth(EVENT_TWO_FINGER_DRAG_START);
      break;
    default:
      break;
  }
}

void Scene::recognise(int32_t type, int32_t p, int32_t x, int32_t y) {
  const bool press = type == EVENT_POINTER_PRESSED, drag = type == EVENT_POINTER_DRAGGED,
             release = type == EVENT_POINTER_RELEASED;
  switch (gestureState) {
    case 0:
      if (press) {
        firstId = p;
        firstStartX = firstX = x;
        firstStartY = firstY = y;
        changeGesture(1);
      }
      break;
    case 1:
    case 3:
      if (press && p != firstId) {
        secondId = p;
        secondStartX = secondX = x;
        secondStartY = secondY = y;
        changeGesture(gestureState == 1 ? 4 : 6);
      } else if (press) {
        // A new press from a finger already counted as down abandons the gesture.
        firstId = secondId = -1;
        changeGesture(0);
      } else if (drag && p == firstId) {
        firstX = x;
        firstY = y;
        if (gestureState == 1 && moved(0)) {
          // The drag starts from here, so its first step does not include the distance it took to
          // recognise it.
          firstStartX = firstX;
          firstStartY = firstY;
          changeGesture(3);
        }
      } else if (release && p == firstId) {
        // Without a drag the lift is a tap. It counts as a two-finger tap if the other finger was
        // lifted less than kHoldMs before, that is, if state 1 was entered from state 4.
        if (gestureState == 3) {
          // The finger's last move and its lifting can come within one frame: the drag
          // ends where the finger left the screen, not where the frame before saw it.
          firstX = x;
          firstY = y;
          if (firstX != firstStartX || firstY != firstStartY) {
            // The remaining step since the last report: a drag reported up to x 100 and lifted at
            // 108 sends a move from 100 to 108, then the end at 108.
            const int32_t v[9] = {firstStartX, firstStartY, 0, 0, firstX, firstY, 0, 0, lastStepMs};
            sendGesture(EVENT_DRAG_MOVE, 9, v);
            firstStartX = firstX;
            firstStartY = firstY;
          }
          changeGesture(0);
        } else
          changeGesture(previousGestureState == 4 && timeInState < kHoldMs ? 5 : 2);
      }
      break;
    case 4:
    case 6:
      if (drag && (p == firstId || p == secondId)) {
        if (p == firstId) {
          firstX = x;
          firstY = y;
        } else {
          secondX = x;
          secondY = y;
        }
        if (gestureState == 4 && moved(p == firstId ? 0 : 1)) {
          restartBoth();
          changeGesture(6);
        }
      } else if (release && (p == firstId || p == secondId)) {
        // If the first finger is lifted, the second takes its place, because states 1 and 3 follow
        // only the first.
        if (p == firstId) {
          firstId = secondId;
          firstStartX = secondStartX;
          firstStartY = secondStartY;
          firstX = secondX;
          firstY = secondY;
        }
        secondId = -1;
        changeGesture(gestureState == 4 ? 1 : 3);
      }
      break;
    default:
      break;
  }
}

void Scene::update(int32_t elapsedMs) {
  lastStepMs = elapsedMs;
  // Added in 64 bits and capped at one hour, so a long rest cannot overflow the counter.
  timeInState =
      static_cast<int32_t>(std::min<int64_t>(3600000, static_cast<int64_t>(timeInState) + elapsedMs));
  switch (gestureState) {
    case 1:
      // A finger held longer than kHoldMs becomes a drag even without moving, so lifting it no
      // longer taps.
      if (timeInState > kHoldMs) changeGesture(3);
      break;
    case 3: {
      // Sent on each update, even for a resting finger. The start then moves up to the current
      // point, so that each event carries just its own step.
      const int32_t v[9] = {firstStartX, firstStartY, 0, 0, firstX, firstY, 0, 0, elapsedMs};
      sendGesture(EVENT_DRAG_MOVE, 9, v);
      firstStartX = firstX;
      firstStartY = firstY;
      break;
    }
    case 4:
      if (timeInState > kHoldMs) {
        restartBoth();
        changeGesture(6);
      }
      break;
    case 6: {
      const int32_t v[9] = {firstStartX, firstStartY, secondStartX, secondStartY, firstX,
                            firstY,      secondX,     secondY,      elapsedMs};
      sendGesture(EVENT_TWO_FINGER_DRAG_MOVE, 9, v);
      restartBoth();
      break;
    }
    default:
      break;
  }
  // By index and with a reference held, since an update may add or remove widgets, for example by
  // reporting a selection.
  for (size_t i = 0; i < widgets.size(); ++i) {
    midp::ReferenceCountedPointer<Widget> w = widgets[i];
    if (w->isActive()) w->update(elapsedMs);
  }
  if (tapPhase != 0) {
    // Phase is 16.16 fixed point and grows by a quarter per millisecond: from 32 to 128 takes 384
    // ms.
    tapPhase += elapsedMs << 14;
    if (tapPhase >= 0x800000) tapPhase = 0;
  }
}

// ---- effects and small utilities

void Scene::startTapEffect(int32_t x, int32_t y) {
  tapX = x;
  tapY = y;
  tapZ = 0;
  tapPhase = 0x200000;
  tapWorld = false;
}

void Scene::startTapEffectAt(int32_t x, int32_t y, int32_t z) {
  tapX = x;
  tapY = y;
  tapZ = z;
  tapPhase = 0x200000;
  tapWorld = true;
}

void Scene::paintTapEffect(midp::Graphics* g) {
  if (tapPhase <= 0) return;
  UiRenderer* r = getUiRenderer();
  if (!r) return;
  const float phase = static_cast<float>(tapPhase) / 65536.0f;
  // Fades while growing: phase 32 gives alpha 1 and scale 0.25, phase 80 gives 0.5 and 0.625, and
  // towards 128 the sprite vanishes at full size.
  const float alpha = 1.0f - (phase - 32.0f) / 96.0f;
  const float scale = phase / 128.0f;
  int32_t px = tapX, py = tapY;
  if (tapWorld) {
    if (!zibWorld) return;
    // Projected again at each paint, so the effect stays on its spot in the world when the view
    // moves.
    zibWorld->worldToScreen(projection, tapX, tapY, tapZ);
    px = projection[0];
    py = projection[1];
  } else if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) {
    screen->logicalToDevice(px, py);
  }
  r->drawSprite(42, static_cast<float>(px), static_cast<float>(py), alpha, scale, scale, 0.0f);
  r->render(g);
}

void Scene::playSound(int32_t sound) {
  midp::SoundManager* sounds = app ? app->getSoundManager() : nullptr;
  if (!sounds) return;
  // A sound still playing is stopped first and so starts over.
  if (sounds->isPlaying(sound)) sounds->stop(sound);
  sounds->play(sound);
}

int32_t Scene::approach(int32_t v, int32_t t, int32_t rate, int32_t shift) {
  const int32_t d = t - v;
  if (d == 0) return v;
  // Moves by the fraction rate / 2^shift of the distance left: from 0 to 100 with rate 1 and shift
  // 2 the step is 25.
  int32_t step = static_cast<int32_t>((static_cast<int64_t>(d) * rate) >> shift);
  // Without this a short distance would never be closed: 3 >> 2 is 0, so the step becomes 1.
  if (step == 0) step = d > 0 ? 1 : -1;
  // Stops at the target when the fraction is above one: 10 left with rate 3 and shift 0 would step
  // 30.
  if ((d > 0 && step > d) || (d < 0 && step < d)) step = d;
  return v + step;
}

int32_t Scene::getCanvasWidth() const {
  return app ? app->getWidth() : midp::ScreenAdapter::getLogicalWidth();
}
int32_t Scene::getCanvasHeight() const {
  return app ? app->getHeight() : midp::ScreenAdapter::getLogicalHeight();
}
int32_t Scene::getHalfWidth() const { return getCanvasWidth() >> 1; }
int32_t Scene::getHalfHeight() const { return getCanvasHeight() >> 1; }
