#pragma once
// The abstract screen of the game. One scene is current at a time, owned and driven by the
// engine: it is started with a parameter, gets the queued pointer events, one key event
// and one update per frame, is painted every frame, follows the application's pause and
// resume, and is ended and released when another scene is requested.
#include <cstdint>

#include "platform/engine/ConstantsAggregate.h"
#include "runtime/Object.h"
#include "runtime/array.h"

namespace midp {
class Graphics;
}

class AppEngine;
class ZibState;
class ZibWorld;

class Scene : public midp::Runnable, public ConstantsAggregate {
 public:
  // Event types of handleEvent.
  static constexpr int32_t EVENT_POINTER_PRESSED = 0;
  static constexpr int32_t EVENT_POINTER_DRAGGED = 1;
  static constexpr int32_t EVENT_POINTER_RELEASED = 2;
  static constexpr int32_t EVENT_KEY = 11;

  explicit Scene(AppEngine* app);
  ~Scene() override;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The body of the scene's loading thread.
  void run() override {}
  virtual int32_t getSceneId() = 0;
  // param -1 asks for the default.
  virtual void start(int32_t param) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // The next scene's id and parameter (-1 when the application stops).
  virtual void end(int32_t nextSceneId, int32_t param) = 0;
  virtual void paint(midp::Graphics* g) = 0;
  // Base part: subclasses call it first.
  virtual void handleEvent(int32_t type, const midp::array<int32_t>& data);
  // Base part: subclasses call it first.
  virtual void update(int32_t elapsedMs);
  // Maps a pointer position in place.
  virtual void transformPointer(int32_t& x, int32_t& y) = 0;

  // Forgets the touch-gesture state and drops the pointer events still queued.
  void resetTouch();

  AppEngine* getApp() const { return app; }
  ZibState* getZibState() const { return zibState; }
  ZibWorld* getZibWorld() const { return zibWorld; }

 protected:
  AppEngine* app;
  ZibState* zibState;
  ZibWorld* zibWorld;
};
