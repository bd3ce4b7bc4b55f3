/*
 * Turns sound calls into text lines in one log, so that calls on different players and on the
 * media layer keep their relative order. FakeMedia owns that log and passes its address to the
 * players it makes, so it has to outlive any logging call on them. Created and duplicated players
 * both go through track(), which decides whether they report events and keeps a reference for
 * later inspection. Listener notifications follow from the state a player is in when it is
 * stopped, closed or finished.
 */
#pragma once
// Stand-in media for the sound tests: players that log what is asked of them and report
// "stopped" and "closed" the way the streamed music player does, and a media layer that
// makes them by file name.
#include <set>
#include <string>
#include <vector>

#include "game/assets/SoundManager.h"
#include "platform/Player.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace soundtest {

using Log = std::vector<std::string>;

class FakePlayer : public midp::Player, public midp::VolumeControl, public midp::PositionControl {
 public:
  FakePlayer(std::string name, Log* log) : name(std::move(name)), log_(log) {}

  midp::Class* getClass() override { return new midp::NamedClass("FakePlayer"); }
  midp::Control* getControl(midp::String* control) override {
    // Holding the argument frees a string made just for this call when the method returns.
    midp::ReferenceCountedPointer<midp::String> held(control);
    // The cast selects which base object is returned as the Control.
    if (control->equals("VolumeControl")) return static_cast<midp::VolumeControl*>(this);
    if (control->equals("PositionControl") && positional) return static_cast<midp::PositionControl*>(this);
    return nullptr;
  }
  bool isExclusive() override { return false; }
  void update(bool) override {}
  midp::Player* duplicate() override { return nullptr; }
  void close() override {
    note("close");
    // The state changes before listeners hear of it, so a callback already sees CLOSED.
    state_ = CLOSED;
    if (reportsEvents) notifyListeners(midp::PlayerListener::CLOSED, nullptr);
  }
  int64_t getDuration() override { return 0; }
  int64_t getMediaTime() override { return 0; }
  void realize() override {
    // Only the first call on an unrealized player has an effect; later ones are not even logged.
    if (state_ == UNREALIZED) {
      note("realize");
      state_ = REALIZED;
    }
  }
  int64_t setMediaTime(int64_t t) override {
    note("setMediaTime " + std::to_string(t));
    return t;
  }
  void setLoopCount(int32_t count) override {
    note("loop " + std::to_string(count));
    Player::setLoopCount(count);
  }
  void start() override {
    Player::start();
    note("start");
    state_ = STARTED;
  }
  void stop() override {
    note("stop");
    // Read before the base class handles the stop. A stop on a player that is not started is
    // logged but notifies nobody.
    const bool wasStarted = state_ == STARTED;
    Player::stop();
    if (reportsEvents && wasStarted) notifyListeners(midp::PlayerListener::STOPPED, nullptr);
  }
  // Ends by itself, as at the end of its medium.
  void finish() {
    // Leaving STARTED first means that a listener calling stop() from its callback causes no
    // STOPPED event. This notification ignores reportsEvents.
    state_ = PREFETCHED;
    notifyListeners(midp::PlayerListener::END_OF_MEDIA, nullptr);
  }

  void setLevel(int32_t value) override {
    level = value;
    ++levelCalls;
    note("level " + std::to_string(value));
  }
  int32_t getLevel() override { return level; }
  void setPosition(float x, float y, float z) override {
    note("position " + num(x) + " " + num(y) + " " + num(z));
  }
  void setVelocity(float x, float y, float z) override {
    note("velocity " + num(x) + " " + num(y) + " " + num(z));
  }
  void setReferenceDistance(float d) override { note("reference " + num(d)); }
  void setRolloffFactor(float f) override { note("rolloff " + num(f)); }

  std::string name;
  bool positional = true;
  bool reportsEvents = false;
  // Stays -1 until a level is set.
  int32_t level = -1;
  int levelCalls = 0;

 private:
  // Drops the fraction, so 2.9 is logged as "2" and -0.5 as "0".
  static std::string num(float v) { return std::to_string(static_cast<int64_t>(v)); }
  void note(const std::string& what) {
    if (log_) log_->push_back(name + ": " + what);
  }
  Log* log_;
};

class FakeMedia : public midp::SoundMedia {
 public:
  midp::Player* createPlayer(midp::String* name) override {
    const std::string file = name->toUtf8();
    // Logged before the lookup, so a failed attempt shows in the log too.
    log.push_back("create " + file);
    if (missing.count(file)) return nullptr;
    return track(new FakePlayer(file, &log));
  }
  midp::Player* duplicatePlayer(midp::Player* p) override {
    auto* original = dynamic_cast<FakePlayer*>(p);
    // Null, foreign and ".caf" players give null and leave no log line.
    if (!original || original->name.ends_with(".caf")) return nullptr;
    log.push_back("duplicate " + original->name);
    return track(new FakePlayer(original->name, &log));
  }
  void setListenerPosition(float x, float, float) override {
    log.push_back("listener position " + std::to_string(int(x)));
  }
  void setListenerVelocity(float x, float, float) override {
    log.push_back("listener velocity " + std::to_string(int(x)));
  }
  void setListenerOrientation(float atX, float, float, float, float, float) override {
    log.push_back("listener orientation " + std::to_string(int(atX)));
  }
  bool isOtherAudioPlaying() override { return otherAudio; }

  // Every player made, in order.
  std::vector<midp::ReferenceCountedPointer<FakePlayer>> players;
  std::set<std::string> missing;
  bool otherAudio = false;
  bool musicReportsEvents = true;
  Log log;

 private:
  midp::Player* track(FakePlayer* p) {
    // Decided once, when the player is made; changing musicReportsEvents later affects new players
    // only.
    p->reportsEvents = musicReportsEvents && p->name.ends_with(".caf");
    players.push_back(p);
    p->addRef();  // the caller's reference
    return p;
  }
};

}  // namespace soundtest
