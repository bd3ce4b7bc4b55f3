#pragma once
// What the engine tests share: temporary bundle and home folders, a display that paints the
// engine with a do-nothing Graphics, a scene that records what the engine asks of it, and
// writers for save-file fixtures.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "game/ui/Scene.h"
#include "host/foundation/Directories.h"
#include "platform/RuntimeIPhone.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataOutputStream.h"
#include "runtime/Display.h"
#include "runtime/Runtime.h"
#include "runtime/String.h"
#include "support/NullGraphics.h"
#include "support/TestSupport.h"

namespace enginetest {

// Bundle at <tmp>/bundle (with its "res" folder), home at <tmp>/home.
class Folders {
 public:
  Folders() {
    tmp_.write("bundle/res/.keep", "");
    host::setDirectoryRoots({(tmp_ / "bundle").string(), (tmp_ / "home").string()});
  }
  std::filesystem::path documents() const { return tmp_ / "home" / "Documents"; }
  std::filesystem::path res() const { return tmp_ / "bundle" / "res"; }
  const testsupport::TempDir& tmp() const { return tmp_; }

 private:
  testsupport::TempDir tmp_;
};

// serviceRepaints paints the current canvas at once, as the platform display does.
class PaintingDisplay : public midp::Display {
 public:
  PaintingDisplay(int32_t w, int32_t h) : Display(w, h) { setGraphics(new testsupport::NullGraphics()); }
  void serviceRepaints() override { paint(); }
  void repaint(int32_t, int32_t, int32_t, int32_t) override { ++repaints; }
  int repaints = 0;
};

// Writes every call of the engine into a shared log.
class RecordingScene : public Scene {
 public:
  RecordingScene(AppEngine* app, int32_t id, std::vector<std::string>* log)
      : Scene(app), id_(id), log_(log) {}
  midp::Class* getClass() override { return new midp::NamedClass("RecordingScene"); }
  int32_t getSceneId() override { return id_; }
  void start(int32_t p) override { add("start " + std::to_string(id_) + " " + std::to_string(p)); }
  void pause() override { add("pause"); }
  void resume() override { add("resume"); }
  void end(int32_t next, int32_t p) override { add("end " + std::to_string(next) + " " + std::to_string(p)); }
  void paint(midp::Graphics*) override { add("paint"); }
  void handleEvent(int32_t type, const midp::array<int32_t>& d) override {
    if (type == Scene::EVENT_KEY)
      add("key " + std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]));
    else
      add("ptr " + std::to_string(type) + " " + std::to_string(d[0]) + " " + std::to_string(d[1]) + " " +
          std::to_string(d[2]));
    if (onEvent) onEvent(type);
  }
  void update(int32_t ms) override {
    add("update " + std::to_string(ms));
    if (onUpdate) onUpdate(ms);
  }
  // Scene coordinates are the pointer's plus 1000 in x, so the tests see the mapping.
  void transformPointer(int32_t& x, int32_t&) override { x += 1000; }

  std::function<void(int32_t)> onEvent;
  std::function<void(int32_t)> onUpdate;

 private:
  void add(const std::string& line) { log_->push_back(line); }
  int32_t id_;
  std::vector<std::string>* log_;
};

// A scene factory for ids 1 and 2 that builds recording scenes over one log.
inline AppEngine::SceneFactory recordingScenes(std::vector<std::string>* log) {
  return [log](AppEngine* app, int32_t id) -> Scene* {
    return id == 1 || id == 2 ? new RecordingScene(app, id, log) : nullptr;
  };
}

// A runtime that reports device model 3 while it is installed. The platform runtime installs
// itself when first made, which the engine does on its first use of it: it is made here first
// so that it cannot take this one's place.
class ThreadedModelRuntime : public midp::Runtime {
 public:
  ThreadedModelRuntime() : previous_((midp::RuntimeIPhone::getInstance(), Runtime::getRuntime())) {
    setRuntime(this);
  }
  ~ThreadedModelRuntime() override { setRuntime(previous_); }
  midp::Class* getClass() override { return nullptr; }
  int64_t freeMemory() override { return 0; }
  int64_t totalMemory() override { return 0; }
  void onMediaEvent(int32_t) override {}
  bool isOtherAudioPlaying() override { return false; }
  void setAudioSessionActive(bool) override {}
  void checkOtherAudio() override { ++audioChecks; }
  void scheduleOnce(midp::Timer*, int32_t) override {}
  void schedule(midp::Timer*, int32_t, int32_t) override {}
  void scheduleAtFixedRate(midp::Timer*, int32_t, int32_t) override {}
  int32_t getPlatformType() override { return 3; }
  std::atomic<int> audioChecks{0};

 private:
  midp::Runtime* previous_;
};

// A payload written through the runtime's own writer.
class PayloadWriter {
 public:
  PayloadWriter() : bytes_(new midp::ByteArrayOutputStream()), out_(new midp::DataOutputStream(bytes_)) {}
  midp::DataOutputStream* operator->() { return out_.get(); }
  void utf(const char* text) { out_->writeUTF(text ? midp::String::fromUtf8(text) : nullptr); }
  midp::array<signed char> bytes() { return bytes_->toByteArray(); }
  std::string str() {
    midp::array<signed char> a = bytes();
    return std::string(reinterpret_cast<const char*>(a.getData()), static_cast<size_t>(a.length));
  }

 private:
  midp::ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes_;
  midp::ReferenceCountedPointer<midp::DataOutputStream> out_;
};

inline std::string toString(const midp::array<signed char>& a) {
  return std::string(reinterpret_cast<const char*>(a.getData()), static_cast<size_t>(a.length));
}

inline midp::array<signed char> toArray(const std::string& s) {
  midp::array<signed char> a(static_cast<int32_t>(s.size()));
  for (size_t i = 0; i < s.size(); ++i) a[static_cast<int32_t>(i)] = static_cast<signed char>(s[i]);
  return a;
}

// The checksummed container of a version-140 payload, as the engine writes it.
inline std::string framed(const std::string& payload) {
  midp::array<signed char> p = toArray(payload);
  int32_t sum = AppEngine::checksum(p, 4, p.length - 4);
  std::string out = payload;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((sum >> shift) & 0xFF));
  return out;
}

}  // namespace enginetest
