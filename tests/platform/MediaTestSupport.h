#pragma once
// What the media tests share: a listener that records events, and a fixture with a bundle
// of generated sounds, a loopback OpenAL device, music queues consumed by hand and an
// empty media registry.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/OpenALDevice.h"
#include "host/foundation/Directories.h"
#include "host/foundation/RunLoop.h"
#include "platform/Manager.h"
#include "platform/Player.h"
#include "platform/PlayerIPhoneCoreAudio.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "runtime/Random.h"
#include "soundgen/SoundGen.h"
#include "support/TestSupport.h"

namespace mediatest {

using midp::Manager;
using midp::Player;
using Events = std::vector<std::string>;

class EventRecorder : public midp::PlayerListener {
 public:
  Events events;
  std::vector<int64_t> times;  // -1 for no data
  std::vector<midp::Player*> players;
  bool allOnMain = true;
  // Called after an event is recorded (from the delivering thread).
  std::function<void(midp::Player*, const std::string&)> onEvent;

  midp::Class* getClass() override { return new midp::NamedClass("EventRecorder"); }
  void playerUpdate(midp::Player* player, const char* event, midp::Object* data) override {
    allOnMain = allOnMain && host::RunLoop::main().isMainThread();
    players.push_back(player);
    events.push_back(event);
    auto* time = dynamic_cast<midp::Long*>(data);
    times.push_back(time ? time->longValue() : -1);
    if (onEvent) onEvent(player, event);
  }
};

template <typename T>
using Ref = midp::ReferenceCountedPointer<T>;

// A player from the manager, adopted: the reference createPlayer gave the caller.
template <typename T = midp::Player>
Ref<T> adopt(midp::Player* p) {
  Ref<T> out(dynamic_cast<T*>(p));
  if (p) midp::releaseReference(p);
  return out;
}

inline std::string className(midp::Object* o) {
  Ref<midp::Class> c(o->getClass());
  Ref<midp::String> name(c->getName());
  return name->toUtf8();
}

class MediaTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    previousRoots_ = host::directoryRoots();
    std::filesystem::create_directories(dir_ / "bundle" / "res");
    host::setDirectoryRoots({(dir_ / "bundle").string(), (dir_ / "home").string()});
    midp::Manager::clearRegistryForTesting();
    PlayerIPhoneCoreAudio::setQueueSink(host::AudioQueueSink::Manual);
    auto device = host::OpenALDevice::openLoopback(22050, 2);
    ASSERT_NE(device, nullptr) << "no loopback OpenAL device";
    PlayerIPhoneOpenAL::useDevice(std::move(device));
  }
  void TearDown() override {
    midp::Manager::clearRegistryForTesting();
    PlayerIPhoneOpenAL::useDevice(nullptr);
    PlayerIPhoneCoreAudio::setQueueSink(host::AudioQueueSink::OpenAL);
    host::setDirectoryRoots(previousRoots_);
    VirtualLoopTest::TearDown();
  }

  // Writes the tone as bundle resource res/<name>.
  void addSound(const std::string& name, const soundgen::Tone& tone) {
    std::string error;
    ASSERT_TRUE(soundgen::writeTone((dir_ / "bundle" / "res" / name).string(), tone, &error)) << error;
  }
  void addFile(const std::string& name, const std::string& contents) {
    dir_.write("bundle/res/" + name, contents);
  }

  static soundgen::Tone music(int frames, int rate = 8000) {
    soundgen::Tone t;
    t.container = soundgen::Container::Caf;
    t.sample = soundgen::Sample::S16;
    t.channels = 2;
    t.rate = rate;
    t.frames = frames;
    return t;
  }

  // Runs the main loop (in real time: the queue's thread posts from outside) until done
  // answers true or 5 s have passed.
  bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      loop().runPending();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loop().runPending();
    return done();
  }
  // Delivers what is posted so far, giving the queue's thread a moment to post more.
  void settle() {
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      loop().runPending();
    }
  }

  testsupport::TempDir dir_;

 private:
  host::DirectoryRoots previousRoots_;
};

}  // namespace mediatest
