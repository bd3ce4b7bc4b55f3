#include "platform/engine/GameMIDlet.h"

#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/FrameDrivers.h"
#include "runtime/Display.h"
#include "runtime/String.h"
#include "runtime/TextBox.h"
#include "runtime/Thread.h"

namespace {
// Gives up the reference held on text and answers it with count 0: the caller takes it over.
midp::String* handOverText(midp::ReferenceCountedPointer<midp::String>& text) {
  midp::String* result = text.get();
  if (!result) return nullptr;
  result->addRef();
  text = nullptr;
  result->release();
  return result;
}
}  // namespace

GameMIDlet::GameMIDlet() {
  AppEngine::create(this);
  engine = AppEngine::getInstance();
  createdEngine = engine.get();
  QZSpywareManager::getInstance()->startSession();
}

GameMIDlet::~GameMIDlet() {
  // Held until the end: detaching stops the frame driver, which may drop the engine's last
  // other reference.
  midp::ReferenceCountedPointer<AppEngine> created(createdEngine);
  createdEngine = nullptr;
  stopEngineAndClearDisplay();
  if (created) created->detachMIDlet(this);
  textBox = nullptr;
}

void GameMIDlet::engineDestroyed(AppEngine* gone) {
  if (createdEngine == gone) createdEngine = nullptr;
}

void GameMIDlet::stopEngineAndClearDisplay() {
  if (engine) {
    engine->stop();
    engine = nullptr;
  }
  if (display) {
    display->setCurrent(nullptr);
    display = nullptr;
  }
}

GameMIDlet* GameMIDlet::create() { return new GameMIDlet(); }

midp::Class* GameMIDlet::getClass() { return new midp::NamedClass("GameMIDlet"); }

void GameMIDlet::startApp() {
  display = midp::Display::getDisplay(this);
  if (!engine) return;
  engine->setFullScreenMode(true);
  engine->setFullScreenMode(true);
  bool startLoop = false;
  if (!started) {
    engine->start();
    started = true;
    startLoop = true;
  }
  if (engine->isPaused()) {
    engine->resume();
    startLoop = true;
  }
  // The engine is current (its display and size set) before a frame thread can look at it.
  if (display && !display->getCurrent()) display->setCurrent(engine);
  if (startLoop) engine->startGameLoop();
}

void GameMIDlet::pauseApp() {
  if (engine) engine->pause();
}

void GameMIDlet::audioEvent(int32_t code) {
  if (engine) engine->onAudioEvent(code);
}

void GameMIDlet::destroyApp(bool /*unconditional*/) {
  destroying.store(true);
  // A prompt waiting on another thread (the frame thread) still reads the engine: let it end.
  // One waiting on this thread is below us on the stack and ends when we return.
  while (promptWaiting.load() && promptThread.load() != std::this_thread::get_id()) midp::Thread::yield();
  stopEngineAndClearDisplay();
  QZSpywareManager::getInstance()->logEvent(kDestroyedEvent);
  MTXStoreManager::getInstance()->shutdown();
  notifyDestroyed();
}

void GameMIDlet::showTextInput(midp::String* title, int32_t maxLength) {
  midp::ReferenceCountedPointer<midp::String> held(title);
  textEntryActive.store(true);
  textBox = new midp::TextBox(title, nullptr, maxLength, 0, 0);
  textBox->show(display);
}

midp::String* GameMIDlet::takeTextInput() {
  if (!textBox || !textBox->getString()) return nullptr;
  midp::ReferenceCountedPointer<midp::String> text(textBox->getString());
  textBox = nullptr;
  textEntryActive.store(false);
  return handOverText(text);
}

midp::String* GameMIDlet::runTextInput(midp::String* title, int32_t maxLength) {
  midp::ReferenceCountedPointer<midp::String> held(title);
  promptThread.store(std::this_thread::get_id());
  promptWaiting.store(true);
  textEntryActive.store(true);
  midp::ReferenceCountedPointer<midp::String> text;
  {
    // The frame counts as over while the prompt is made and waits (both wait on the main
    // thread): a resign (pause) or the main thread's pacer does not wait for it.
    midp::MainThreadWaitScope offFrame;
    // The display as it is now: destroyApp on the main thread lets go of the member while
    // this thread waits.
    midp::ReferenceCountedPointer<midp::Display> shownOn(display);
    midp::ReferenceCountedPointer<midp::TextBox> box(new midp::TextBox(title, nullptr, maxLength, 0, 0));
    midp::ReferenceCountedPointer<midp::Displayable> previous(shownOn ? shownOn->getCurrent() : nullptr);
    box->show(shownOn.get());
    FrameThreadAwaitsInput();
    // Dismissed: the main thread is done with the box, and its text is there to read. A
    // loop stopped for the program's exit ends the wait as a destroy does.
    const auto ended = [this] {
      if (destroying.load()) return true;
      AppEngine* e = engine.get();
      return e && !e->isLoopRunning();
    };
    while (!ended() && !box->isDismissed()) midp::Thread::yield();
    if (shownOn) shownOn->setCurrent(ended() ? nullptr : previous.get());
    previous = nullptr;
    if (box->isDismissed()) text = box->getString();
    box = nullptr;
    // Before the frame goes on: a destroy waiting for the prompt's end then stops the loop,
    // which a frame held by a pause waits for.
    textEntryActive.store(false);
    promptWaiting.store(false);
  }
  return handOverText(text);
}
