/*
 * Gives the widget tests a scene that can be driven by hand and asked afterwards what reached it.
 * Pointer calls are packed into the event array and sent through handleEvent, which lets the real
 * Scene act before it stores a copy, while sounds are noted instead of played. The scene's
 * life-cycle and paint hooks do nothing, so a test sees just the shared widget code at work.
 */
#pragma once
// A scene that records what reaches it, on a bare engine, for the widget logic tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/Scene.h"
#include "platform/engine/AppEngine.h"
#include "support/NullGraphics.h"

namespace uitest {

using midp::ReferenceCountedPointer;

struct Event {
  int32_t type;
  std::vector<int32_t> data;
};

class RecordingScene : public Scene {
 public:
  explicit RecordingScene(AppEngine* app) : Scene(app) {}
  midp::Class* getClass() override { return nullptr; }
  int32_t getSceneId() override { return 1; }
  void start(int32_t) override {}
  void pause() override {}
  void resume() override {}
  void end(int32_t, int32_t) override {}
  void paint(midp::Graphics*) override {}
  void transformPointer(int32_t&, int32_t&) override {}
  void handleEvent(int32_t type, const midp::array<int32_t>& data) override {
    // The base class goes first, so an event it sends in turn through this method is stored ahead
    // of the one that caused it.
    Scene::handleEvent(type, data);
    Event e{type, {}};
    for (int32_t i = 0; i < data.length; ++i) e.data.push_back(data[i]);
    events.push_back(e);
  }
  void playSound(int32_t sound) override { sounds.push_back(sound); }

  // Event types seen, in order, as "0 3 2".
  std::string types() const {
    std::string out;
    for (const Event& e : events) out += (out.empty() ? "" : " ") + std::to_string(e.type);
    return out;
  }
  const Event* last(int32_t type) const {
    // Searches from the newest event back. The result points into the vector, so it may dangle
    // once another event is recorded.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  }
  void press(int32_t id, int32_t x, int32_t y) { pointer(0, id, x, y); }
  void drag(int32_t id, int32_t x, int32_t y) { pointer(1, id, x, y); }
  void lift(int32_t id, int32_t x, int32_t y) { pointer(2, id, x, y); }
  void pointer(int32_t type, int32_t id, int32_t x, int32_t y) {
    midp::array<int32_t> a(3);
    a[0] = id;
    a[1] = x;
    a[2] = y;
    handleEvent(type, a);
  }

  std::vector<Event> events;
  std::vector<int32_t> sounds;
};

// A drag event's fields: where the finger was, where it is, the milliseconds between.
inline midp::array<int32_t> moveArgs(int32_t px, int32_t py, int32_t x, int32_t y, int32_t ms) {
  midp::array<int32_t> a(10);
  a[1] = px;
  a[2] = py;
  a[5] = x;
  a[6] = y;
  a[9] = ms;
  return a;
}

struct SceneFixture {
  // Must stay above the scene, whose initialiser uses it: members are built in the order they are
  // declared.
  ReferenceCountedPointer<AppEngine> engine{new AppEngine()};
  ReferenceCountedPointer<RecordingScene> scene{new RecordingScene(engine.get())};
};

}  // namespace uitest
