#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <memory>
#include <thread>

#include "MediaTestSupport.h"
#include "host/audio/AudioSession.h"
#include "platform/PlayerIPhoneVideo.h"
#include "platform/RuntimeIPhone.h"

namespace {

using namespace mediatest;

// What the poll did to the probes.
struct PollLog {
  std::vector<std::pair<int, bool>> updates;  // probe id, exclusiveActive
  std::vector<int> destroyed;
};

// A player whose duplicates are probes too: the manager registers them through
// duplicatePlayer, and the poll's calls and drops can be watched.
class PollProbePlayer : public Player {
 public:
  PollProbePlayer(std::shared_ptr<PollLog> log, int id) : log_(std::move(log)), id_(id) {}
  ~PollProbePlayer() override { log_->destroyed.push_back(id_); }
  midp::Control* getControl(midp::String* name) override {
    Ref<midp::String> held(name);
    return nullptr;
  }
  bool isExclusive() override { return exclusive; }
  void update(bool exclusiveActive) override { log_->updates.emplace_back(id_, exclusiveActive); }
  Player* duplicate() override { return new PollProbePlayer(log_, ++nextId_); }
  void close() override {}
  int64_t getDuration() override { return 0; }
  int64_t getMediaTime() override { return 0; }
  int64_t setMediaTime(int64_t) override { return 0; }
  void realize() override { state_ = REALIZED; }

  bool exclusive = false;

 private:
  std::shared_ptr<PollLog> log_;
  int id_;
  static inline int nextId_ = 0;
};

class MediaManagerTest : public mediatest::MediaTest {
 protected:
  Ref<Player> create(const std::string& name) {
    return mediatest::adopt(Manager::createPlayer(new midp::String(name.c_str())));
  }
};

TEST_F(MediaManagerTest, PicksThePlayerFromTheFileAndRegistersIt) {
  soundgen::Tone tone;  // 16-bit mono WAVE
  addSound("tone.wav", tone);
  soundgen::Tone wide = tone;
  wide.sample = soundgen::Sample::S24;
  addSound("tone24.wav", wide);
  soundgen::Tone quad = tone;
  quad.channels = 4;
  addSound("quad.wav", quad);
  soundgen::Tone vorbis = tone;
  vorbis.container = soundgen::Container::Ogg;
  vorbis.sample = soundgen::Sample::Vorbis;
  addSound("tone.ogg", vorbis);
  addSound("bgm_menu_1.caf", music(4000));
  addFile("intro.m4v", "not decoded");
  addFile("junk.wav", "RIFF but not really");
  std::string error;
  ASSERT_TRUE(soundgen::writeTone((dir_ / "bundle" / "outside.wav").string(), tone, &error)) << error;

  const std::string openAL = "javax.microedition.media.iphone.PlayerIPhoneOpenAL";
  const std::string music = "javax.microedition.media.iphone.PlayerIPhoneCoreAudio";
  struct Case {
    const char* name;
    std::string kind;  // empty: no player
  } cases[] = {
      {"tone.wav", openAL},
      {"tone24.wav", openAL},      // converted to 16-bit when loaded
      {"bgm_menu_1.caf", music},   // CAF, even with linear PCM, streams
      {"/bgm_menu_1.caf", music},  // a leading "/" names the same resource
      {"tone.ogg", music},
      {"intro.m4v", "javax.microedition.media.Player"},  // not opened as audio
      {"missing.wav", ""},
      {"quad.wav", ""},  // four channels: refused rather than played as noise
      {"junk.wav", ""},
      {"../outside.wav", ""},  // the bundle's "res" folder only
      {"sub/../../outside.wav", ""},
  };
  std::vector<Ref<Player>> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = Manager::registeredPlayerCount();
    Ref<Player> p = create(c.name);
    if (c.kind.empty()) {
      EXPECT_EQ(p.get(), nullptr);
      EXPECT_EQ(Manager::registeredPlayerCount(), before);
      continue;
    }
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(mediatest::className(p.get()), c.kind);
    EXPECT_TRUE(Manager::isRegistered(p.get()));
    EXPECT_EQ(Manager::registeredPlayerCount(), before + 1);
    made.push_back(p);
  }
  EXPECT_NE(dynamic_cast<PlayerIPhoneVideo*>(made[5].get()), nullptr);
  for (auto& p : made) p->close();
}

TEST_F(MediaManagerTest, DuplicatesOnlyWhatCanBeSharedAndNeverRegistersANull) {
  addSound("tone.wav", soundgen::Tone{});
  addSound("bgm.caf", music(4000));
  EXPECT_EQ(Manager::duplicatePlayer(nullptr), nullptr);

  Ref<Player> bgm = create("bgm.caf");
  EXPECT_EQ(Manager::duplicatePlayer(bgm.get()), nullptr);
  EXPECT_EQ(Manager::registeredPlayerCount(), 1);
  Manager::pollPlayers();  // every entry is a player the poll can read
  EXPECT_EQ(Manager::registeredPlayerCount(), 1);

  auto sound = mediatest::adopt<PlayerIPhoneOpenAL>(Manager::createPlayer(new midp::String("tone.wav")));
  auto copy = mediatest::adopt<PlayerIPhoneOpenAL>(Manager::duplicatePlayer(sound.get()));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(Manager::isRegistered(copy.get()));
  EXPECT_EQ(copy->getSound(), sound->getSound());
  EXPECT_EQ(copy->getState(), Player::UNREALIZED);
  bgm->close();
}

TEST_F(MediaManagerTest, PollUpdatesEveryPlayerDropsTheUnheldAndSilencesForAnExclusiveOne) {
  auto log = std::make_shared<PollLog>();
  Ref<PollProbePlayer> origin(new PollProbePlayer(log, 0));
  auto a = mediatest::adopt<PollProbePlayer>(Manager::duplicatePlayer(origin.get()));
  PollProbePlayer* b = dynamic_cast<PollProbePlayer*>(Manager::duplicatePlayer(origin.get()));
  ASSERT_TRUE(a && b);
  midp::releaseReference(b);  // only the registry holds b now

  Manager::pollPlayers();
  ASSERT_EQ(log->updates.size(), 2u);
  EXPECT_FALSE(log->updates[0].second);
  EXPECT_FALSE(log->updates[1].second);
  EXPECT_EQ(log->destroyed.size(), 1u);  // b went with the registry's reference
  EXPECT_EQ(Manager::registeredPlayerCount(), 1);
  EXPECT_TRUE(PlayerIPhoneOpenAL::hasContext());

  // A started exclusive player: every player hears it, and OpenAL is closed on each tick.
  log->updates.clear();
  a->exclusive = true;
  a->setState(Player::STARTED);
  Manager::pollPlayers();
  ASSERT_EQ(log->updates.size(), 1u);
  EXPECT_TRUE(log->updates[0].second);
  EXPECT_FALSE(PlayerIPhoneOpenAL::hasContext());

  a->setState(Player::REALIZED);  // no longer started: nothing is exclusive
  Manager::pollPlayers();
  EXPECT_FALSE(log->updates.back().second);
}

TEST_F(MediaManagerTest, PlayersMadeOnOneThreadWhileAnotherPollsAreEachDroppedOnce) {
  // Sounds are made on the game thread while the poll runs on the main thread.
  addSound("tone.wav", soundgen::Tone{});
  auto log = std::make_shared<PollLog>();
  Ref<PollProbePlayer> origin(new PollProbePlayer(log, 0));
  constexpr int kRounds = 100;
  std::atomic<bool> making{true};
  std::thread poller([&] {
    while (making.load()) Manager::pollPlayers();
  });
  int made = 0;
  for (int i = 0; i < kRounds; ++i) {
    // Each is let go at once: only the registry holds it until a poll drops it.
    made += create("tone.wav") != nullptr;
    made += mediatest::adopt(Manager::duplicatePlayer(origin.get())) != nullptr;
  }
  making = false;
  poller.join();
  EXPECT_EQ(made, 2 * kRounds);
  Manager::pollPlayers();
  EXPECT_EQ(Manager::registeredPlayerCount(), 0);
  EXPECT_EQ(log->destroyed.size(), size_t(kRounds));
}

TEST_F(MediaManagerTest, MoviePausesTheMusicAndClosesOpenALUntilItIsStopped) {
  addSound("bgm.caf", music(40000));
  addFile("intro.m4v", "not decoded");
  addFile("intro.m4v.duration", "1.0");
  auto bgm = mediatest::adopt<PlayerIPhoneCoreAudio>(Manager::createPlayer(new midp::String("bgm.caf")));
  auto movie = create("intro.m4v");
  ASSERT_TRUE(bgm && movie);
  Ref<EventRecorder> movieEvents(new EventRecorder());
  // The owner stops the movie once it has finished, as the game would.
  movieEvents->onEvent = [](Player* p, const std::string& event) {
    if (event == "stopped") p->stop();
  };
  movie->addPlayerListener(movieEvents.get());

  bgm->setLoopCount(-1);
  bgm->start();
  Manager::pollPlayers();
  EXPECT_FALSE(bgm->isPaused());
  EXPECT_TRUE(bgm->getQueue()->consumeBuffer());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    movieEvents->events.clear();
    movie->start();
    Manager::pollPlayers();
    EXPECT_TRUE(bgm->isPaused());
    EXPECT_FALSE(bgm->getQueue()->consumeBuffer());  // paused: nothing plays
    EXPECT_FALSE(PlayerIPhoneOpenAL::hasContext());
    advanceMs(500);
    // Music restarted while the movie plays is silenced again by the next tick.
    bgm->stop();
    bgm->start();
    Manager::pollPlayers();
    EXPECT_TRUE(bgm->isPaused());
    EXPECT_FALSE(bgm->getQueue()->consumeBuffer());

    advanceMs(600);  // the movie has finished; its owner stopped it
    EXPECT_EQ(movieEvents->events, (Events{"started", "endOfMedia", "stopped"}));
    EXPECT_EQ(movie->getState(), Player::REALIZED);
    Manager::pollPlayers();
    EXPECT_FALSE(bgm->isPaused());
    EXPECT_TRUE(bgm->getQueue()->consumeBuffer());
  }

  // A sound started afterwards opens OpenAL again (the null driver stands for a sound card).
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  if (drivers && std::string(drivers) == "null") {
    addSound("tone.wav", soundgen::Tone{});
    auto sound = mediatest::adopt<PlayerIPhoneOpenAL>(Manager::createPlayer(new midp::String("tone.wav")));
    sound->start();
    EXPECT_TRUE(PlayerIPhoneOpenAL::hasContext());
    EXPECT_NE(sound->getSource(), 0u);
    sound->close();
  }
  bgm->close();
  movie->close();
}

TEST_F(MediaManagerTest, ListenerReachesOpenALAndOtherAudioIsTheRememberedAnswer) {
  Manager::setListenerPosition(1, 2, 3);
  Manager::setListenerVelocity(4, 5, 6);
  Manager::setListenerOrientation(0, 0, -1, 0, 1, 0);
  ALfloat v[6] = {};
  alGetListener3f(AL_POSITION, &v[0], &v[1], &v[2]);
  EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, 3}));
  alGetListener3f(AL_VELOCITY, &v[0], &v[1], &v[2]);
  EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{4, 5, 6}));
  alGetListenerfv(AL_ORIENTATION, v);
  EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{0, 0, -1, 0, 1, 0}));
  PlayerIPhoneOpenAL::useDevice(nullptr);
  Manager::setListenerPosition(7, 8, 9);  // no context: nothing to set, nothing breaks

  auto session = std::make_shared<host::AudioSession>();
  auto previous = host::AudioSession::install(session);
  midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();
  session->setOtherAudioPlaying(true);
  runtime->isOtherAudioPlaying();
  EXPECT_TRUE(Manager::isOtherAudioPlaying());
  session->setOtherAudioPlaying(false);
  EXPECT_TRUE(Manager::isOtherAudioPlaying());  // the platform is not asked again
  runtime->isOtherAudioPlaying();
  EXPECT_FALSE(Manager::isOtherAudioPlaying());
  host::AudioSession::install(previous);
}

}  // namespace
