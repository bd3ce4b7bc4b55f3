#pragma once
// The application's MIDlet: creates the engine, turns the runtime's start, pause, resume
// and destroy into the engine's, passes audio interruptions on, reports the start and end
// of the application to analytics, and offers the scenes a text prompt.
#include <atomic>
#include <cstdint>
#include <thread>

#include "runtime/MIDlet.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {
class Display;
class String;
class TextBox;
}  // namespace midp

class AppEngine;

class GameMIDlet : public midp::MIDlet {
 public:
  // Analytics event sent when the application is destroyed.
  static constexpr int32_t kDestroyedEvent = 20000;

  GameMIDlet();
  ~GameMIDlet() override;
  GameMIDlet(const GameMIDlet&) = delete;
  GameMIDlet& operator=(const GameMIDlet&) = delete;

  // A new MIDlet (count 0) with its engine.
  static GameMIDlet* create();

  midp::Class* getClass() override;

  void destroyApp(bool unconditional) override;
  void pauseApp() override;
  void startApp() override;
  void audioEvent(int32_t code) override;

  // Shows a prompt and returns at once; takeTextInput collects the text later.
  void showTextInput(midp::String* title, int32_t maxLength);
  // The entered text (the caller takes it over) once it is there, else null.
  midp::String* takeTextInput();
  // Shows a prompt and waits for the text; for callers on the frame thread of device
  // model 3 only (the text arrives on the main thread). Null when destroyed first.
  midp::String* runTextInput(midp::String* title, int32_t maxLength);

  AppEngine* getEngine() const { return engine.get(); }
  // Called by the engine's destructor: the engine this MIDlet created is gone.
  void engineDestroyed(AppEngine* gone);
  bool isStarted() const { return started; }
  bool isDestroying() const { return destroying.load(); }
  bool isTextEntryActive() const { return textEntryActive.load(); }

 private:
  void stopEngineAndClearDisplay();

  bool started = false;
  midp::ReferenceCountedPointer<AppEngine> engine;
  // The engine this MIDlet created, kept past destroyApp (no reference): the engine's frame
  // timer still points back here, and the destructor must cut that link.
  AppEngine* createdEngine = nullptr;
  midp::ReferenceCountedPointer<midp::Display> display;
  midp::ReferenceCountedPointer<midp::TextBox> textBox;
  std::atomic<bool> textEntryActive{false};
  std::atomic<bool> destroying{false};
  // A prompt waiting in runTextInput, and the thread it waits on: destroyApp from any other
  // thread waits for it to end before the engine goes.
  std::atomic<bool> promptWaiting{false};
  std::atomic<std::thread::id> promptThread{};
};
