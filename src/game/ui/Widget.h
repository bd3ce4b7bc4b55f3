#pragma once
// The base of every touch control: it belongs to one scene's widget list and gets events
// and frame updates only while it was painted as interactive since the scene's last paint
// began (flag 1). A control that needs every event for a while becomes the scene's modal
// widget.
#include <cstdint>

#include "game/assets/GameInterface.h"
#include "platform/engine/ConstantsAggregate.h"
#include "runtime/Object.h"
#include "runtime/array.h"

class Scene;

class Widget : public midp::Object, public ConstantsAggregate, public midp::GameInterface {
 public:
  static constexpr int32_t FLAG_ACTIVE = 1;
  static constexpr int32_t FLAG_FILLED = 2;

  Widget() = default;
  ~Widget() override = default;
  midp::Class* getClass() override { return nullptr; }

  virtual void handleEvent(int32_t type, const midp::array<int32_t>& data) = 0;
  virtual void update(int32_t elapsedMs) = 0;
  // Called when the scene drops the widget as its modal widget.
  virtual void close() {}

  void setFlag(int32_t mask) { flags |= mask; }
  void clearFlag(int32_t mask) { flags &= ~mask; }
  bool hasFlag(int32_t mask) const { return (flags & mask) != 0; }
  void activate() { setFlag(FLAG_ACTIVE); }
  void deactivate() { clearFlag(FLAG_ACTIVE); }
  bool isActive() const { return hasFlag(FLAG_ACTIVE); }

  // The scene whose widget list holds this widget, else the engine's current scene.
  Scene* getScene() const;
  void setOwner(Scene* scene) { owner = scene; }
  // The rim counts as inside.
  static bool hitCircle(int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t radius);
  // The right and bottom edges are outside.
  static bool hitRect(int32_t px, int32_t py, int32_t x, int32_t y, int32_t width, int32_t height);

 protected:
  int32_t flags = 0;

 private:
  Scene* owner = nullptr;  // the scene owns its widgets
};
