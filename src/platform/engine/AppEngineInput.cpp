// Key and pointer callbacks arrive at any time on the main thread; they are queued here and
// handed to the scene only inside a frame.
#include "game/ui/Scene.h"
#include "platform/engine/AppEngine.h"
#include "runtime/System.h"

namespace {
// Key codes with a bit of their own, from -8 to 57 (0 for none).
int32_t directKeyBit(int32_t keyCode) {
  // The codes 48 to 57 are the characters 0 to 9, so digit n takes bit n: 53 gives 1 << 5 = 32.
  if (keyCode >= 48 && keyCode <= 57) return 1 << (keyCode - 48);
  switch (keyCode) {
    case 35:
      return AppEngine::KEY_POUND_BIT;
    case 42:
      return AppEngine::KEY_STAR_BIT;
    case 8:
      return AppEngine::KEY_FIRE_BIT;
    case 1:
      return AppEngine::KEY_UP_BIT;
    case 6:
      return AppEngine::KEY_DOWN_BIT;
    case 2:
      return AppEngine::KEY_LEFT_BIT;
    case 5:
      return AppEngine::KEY_RIGHT_BIT;
    case -6:
      return AppEngine::KEY_LEFT_SOFT_BIT;
    case -7:
      return AppEngine::KEY_RIGHT_SOFT_BIT;
    case -8:
      return AppEngine::KEY_CLEAR_BIT;
    default:
      return 0;
  }
}
}  // namespace

// The fixed table wins; getGameAction is asked only about codes that have no bit there. A result
// of 0 makes both key callbacks drop the event.
int32_t AppEngine::mapKey(int32_t keyCode) {
  if (int32_t bit = directKeyBit(keyCode)) return bit;
  switch (getGameAction(keyCode)) {
    case midp::Canvas::UP:
      return KEY_UP_BIT;
    case midp::Canvas::LEFT:
      return KEY_LEFT_BIT;
    case midp::Canvas::RIGHT:
      return KEY_RIGHT_BIT;
    case midp::Canvas::DOWN:
      return KEY_DOWN_BIT;
    case midp::Canvas::FIRE:
      return KEY_FIRE_BIT;
    default:
      return 0;
  }
}

void AppEngine::keyPressed(int32_t keyCode) {
  int32_t bit = mapKey(keyCode);
  std::lock_guard<std::mutex> lock(inputMutex);
  // The sign of an entry tells its kind: a positive bit is a press, a negated one a release. That
  // is why 0 is not queued. Events beyond kKeyQueueSize are dropped.
  if (bit != 0 && keyQueueCount < kKeyQueueSize) keyQueue[keyQueueCount++] = bit;
}

void AppEngine::keyReleased(int32_t keyCode) {
  int32_t bit = mapKey(keyCode);
  std::lock_guard<std::mutex> lock(inputMutex);
  if (bit != 0 && keyQueueCount < kKeyQueueSize) keyQueue[keyQueueCount++] = -bit;
}

// Applies the queued events to heldKeys and softKeyCommands and returns the mask of released bits.
// With the queue {32, -32} the first pass clears 32, the second sets it again and the result is
// 32: only the result tells that the key is already up.
int32_t AppEngine::processKeys() {
  std::lock_guard<std::mutex> lock(inputMutex);
  int32_t n = keyQueueCount;
  // Releases first, then presses: a key pressed and released within one frame is held for
  // this frame and leaves the held set when the frame ends.
  for (int32_t i = n - 1; i >= 0; --i) {
    int32_t q = keyQueue[i];
    if (q >= 0) continue;
    heldKeys &= ~(-q);
    // Releasing one of these three keys drops the commands of all of them. Presses are applied
    // afterwards, so a press from the same batch still gets its command through.
    if (-q == KEY_LEFT_SOFT_BIT || -q == KEY_RIGHT_SOFT_BIT || -q == KEY_CLEAR_BIT) softKeyCommands = 0;
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    int32_t q = keyQueue[i];
    if (q <= 0) continue;
    heldKeys |= q;
    // The clear key has the fixed command 2; the two soft keys add whatever value is assigned to
    // them at this moment, not when the key went down.
    if (q == KEY_CLEAR_BIT)
      softKeyCommands |= 2;
    else if (q == KEY_RIGHT_SOFT_BIT)
      softKeyCommands |= rightSoftKeyValue;
    else if (q == KEY_LEFT_SOFT_BIT)
      softKeyCommands |= leftSoftKeyValue;
  }
  int32_t released = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (keyQueue[i] < 0) released |= -keyQueue[i];
    keyQueue[i] = 0;
  }
  keyQueueCount = 0;
  return released;
}

void AppEngine::pointerPressed(int32_t x, int32_t y, int32_t pointerId, int32_t /*tapCount*/) {
  queuePointerEvent(Scene::EVENT_POINTER_PRESSED, x, y, pointerId);
}

void AppEngine::pointerDragged(int32_t x, int32_t y, int32_t pointerId) {
  queuePointerEvent(Scene::EVENT_POINTER_DRAGGED, x, y, pointerId);
}

void AppEngine::pointerReleased(int32_t x, int32_t y, int32_t pointerId) {
  queuePointerEvent(Scene::EVENT_POINTER_RELEASED, x, y, pointerId);
}

void AppEngine::queuePointerEvent(int32_t type, int32_t x, int32_t y, int32_t pointerId) {
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(inputMutex);
    int32_t b = pointerWriteBuffer;
    int32_t n = pointerCounts[b];
    if (n < kPointerQueueSize) {
      pointerCounts[b] = n + 1;
      pointerTypes[b][n] = type;
      pointerXs[b][n] = x;
      pointerYs[b][n] = y;
      pointerIds[b][n] = pointerId;
    } else {
      full = true;
    }
  }
  if (full) midp::DebugPrint("ARGH!!! - hit the end of the pointer event queue");
  // Must stay outside the locked block: it may call keyPressed or keyReleased, which lock
  // inputMutex again, and a std::mutex locked twice by one thread can deadlock. It also runs for
  // an event the full queue dropped, so the emulated key still follows the finger.
  emulateKeypadTouch(type, x, y, pointerId);
}

void AppEngine::dispatchPointerEvents() {
  int32_t r;
  {
    // Once the buffers are swapped, new events fill the other one: this one is the frame
    // thread's alone until the next swap.
    std::lock_guard<std::mutex> lock(inputMutex);
    r = pointerWriteBuffer;
    pointerWriteBuffer = 1 - r;
  }
  // The scene may empty the queue (resetTouch) while it handles an event.
  for (int32_t i = 0; i < getPointerCount(r); ++i) {
    int32_t x = pointerXs[r][i];
    int32_t y = pointerYs[r][i];
    // Taken before transformPointer, so these are the coordinates as they were queued.
    lastPointerX = x;
    lastPointerY = y;
    // Without a scene the rest of the batch is discarded by the reset of the count below.
    if (!scene) break;
    scene->transformPointer(x, y);
    pointerEventArgs[0] = pointerIds[r][i];
    pointerEventArgs[1] = x;
    pointerEventArgs[2] = y;
    scene->handleEvent(pointerTypes[r][i], pointerEventArgs);
  }
  // The buffer becomes the write buffer again at the next swap and must be empty by then. The lock
  // is not held during handleEvent, so a handler may queue input itself.
  std::lock_guard<std::mutex> lock(inputMutex);
  pointerCounts[r] = 0;
}

void AppEngine::emulateKeypadTouch(int32_t type, int32_t x, int32_t y, int32_t pointerId) {
  if (pointerId != 0) return;
  int32_t w = getWidth();
  int32_t h = getHeight();
  // Keeps the divisors w and h - 30 below positive.
  if (w <= 0 || h <= 30) return;
  int32_t key = -1;
  if (y <= h - 30) {
    // The area above the bottom 30 rows is a 3 by 3 grid. With w = 320 and h = 480, the point
    // (200, 100) gives column 1 and row 0, so KEY_NUM1 + 1. At y = 450 the row comes out as 3, the
    // index is above 8 and no key is chosen.
    int32_t index = (3 * x) / w + 3 * ((3 * y) / (h - 30));
    if (index >= 0 && index <= 8) key = midp::Canvas::KEY_NUM1 + index;
  } else if (x < w / 5) {
    key = -6;
  } else if (x < (2 * w) / 5) {
    key = midp::Canvas::KEY_STAR;
  } else if (x < (3 * w) / 5) {
    key = midp::Canvas::KEY_NUM0;
  } else if (x < (4 * w) / 5) {
    key = midp::Canvas::KEY_POUND;
  } else {
    key = -7;
  }
  if (type == Scene::EVENT_POINTER_PRESSED || type == Scene::EVENT_POINTER_DRAGGED) {
    // A finger sliding from one key to another queues the release of the old key before the press
    // of the new one. Staying on the same key queues nothing, so drags do not repeat it.
    if (emulatedKey != -1 && emulatedKey != key) {
      keyReleased(emulatedKey);
      if (key == -1) emulatedKey = -1;
    }
    if (key != -1 && key != emulatedKey) {
      emulatedKey = key;
      keyPressed(key);
    }
  } else if (type == Scene::EVENT_POINTER_RELEASED) {
    if (emulatedKey != -1) {
      keyReleased(emulatedKey);
      emulatedKey = -1;
    }
  }
}
