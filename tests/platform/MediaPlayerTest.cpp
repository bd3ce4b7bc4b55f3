#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "platform/Player.h"
#include "runtime/Random.h"

using midp::Player;
using midp::PlayerListener;

namespace {

// A player that records which of its own steps ran.
class StepPlayer : public Player {
 public:
  std::vector<std::string> steps;
  midp::Control* getControl(midp::String* name) override {
    midp::ReferenceCountedPointer<midp::String> held(name);
    return nullptr;
  }
  bool isExclusive() override { return false; }
  void update(bool) override {}
  Player* duplicate() override { return nullptr; }
  void close() override {}
  int64_t getDuration() override { return 0; }
  int64_t getMediaTime() override { return 0; }
  int64_t setMediaTime(int64_t) override { return 0; }
  void realize() override {
    if (state_ != UNREALIZED) return;
    steps.push_back("realize");
    state_ = REALIZED;
  }
  void prefetch() override {
    Player::prefetch();
    steps.push_back("prefetch");
    state_ = PREFETCHED;
  }
  void start() override {
    Player::start();
    steps.push_back("start");
    state_ = STARTED;
  }
};

class RecordingListener : public PlayerListener {
 public:
  std::vector<std::string> events;
  std::vector<int64_t> times;  // -1 for no data
  std::vector<Player*> players;
  midp::Class* getClass() override { return new midp::NamedClass("RecordingListener"); }
  void playerUpdate(Player* player, const char* event, midp::Object* data) override {
    players.push_back(player);
    events.push_back(event);
    auto* time = dynamic_cast<midp::Long*>(data);
    times.push_back(time ? time->longValue() : -1);
  }
};

using Steps = std::vector<std::string>;

TEST(MediaPlayer, NewPlayerAndTheBaseStateChain) {
  midp::ReferenceCountedPointer<StepPlayer> p(new StepPlayer());
  EXPECT_EQ(p->getState(), Player::UNREALIZED);
  EXPECT_EQ(p->getState(), 100);
  EXPECT_EQ(p->getLoopCount(), 0);
  EXPECT_EQ(p->getContentType(), nullptr);
  midp::ReferenceCountedPointer<midp::Class> c(p->getClass());
  midp::ReferenceCountedPointer<midp::String> name(c->getName());
  EXPECT_TRUE(name->equals("javax.microedition.media.Player"));

  // stop on an unrealized player realizes it and leaves it realized
  p->stop();
  EXPECT_EQ(p->getState(), Player::REALIZED);
  EXPECT_EQ(p->steps, (Steps{"realize"}));

  // start on a realized player prefetches first
  p->steps.clear();
  p->start();
  EXPECT_EQ(p->getState(), Player::STARTED);
  EXPECT_EQ(p->steps, (Steps{"prefetch", "start"}));

  // stop from started goes back to realized, not prefetched
  p->stop();
  EXPECT_EQ(p->getState(), Player::REALIZED);

  // start on a prefetched player does not prefetch again
  p->prefetch();
  p->steps.clear();
  p->start();
  EXPECT_EQ(p->steps, (Steps{"start"}));

  // from unrealized, start runs the whole chain
  midp::ReferenceCountedPointer<StepPlayer> q(new StepPlayer());
  q->start();
  EXPECT_EQ(q->steps, (Steps{"realize", "prefetch", "start"}));
  EXPECT_EQ(q->getState(), 400);

  q->setLoopCount(-1);
  EXPECT_EQ(q->getLoopCount(), -1);
  q->setContentType(new midp::String("audio/x-caf"));
  EXPECT_TRUE(q->getContentType()->equals("audio/x-caf"));
  midp::String* same = q->getContentType();
  q->setContentType(same);  // the same string again survives the swap
  EXPECT_TRUE(q->getContentType()->equals("audio/x-caf"));
  EXPECT_EQ(q->getControl(new midp::String("VolumeControl")), nullptr);
}

TEST(MediaPlayer, ListenersAreCalledInOrderOncePerRegistration) {
  midp::ReferenceCountedPointer<StepPlayer> p(new StepPlayer());
  p->notifyListeners(PlayerListener::STARTED, nullptr);  // nobody listens: nothing happens

  midp::ReferenceCountedPointer<RecordingListener> a(new RecordingListener());
  midp::ReferenceCountedPointer<RecordingListener> b(new RecordingListener());
  p->addPlayerListener(a.get());
  p->addPlayerListener(b.get());
  p->addPlayerListener(a.get());
  EXPECT_EQ(a->getRefCount(), 3);  // one for our pointer, two registrations

  p->notifyListeners(PlayerListener::STOPPED, new midp::Long(1234));
  EXPECT_EQ(a->events, (Steps{"stopped", "stopped"}));
  EXPECT_EQ(a->times, (std::vector<int64_t>{1234, 1234}));
  EXPECT_EQ(b->events, (Steps{"stopped"}));
  EXPECT_EQ(b->players, (std::vector<Player*>{p.get()}));

  p.reset();  // the player's death releases its listener references
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(b->getRefCount(), 1);
}

// The game thread registers the music controller on a track's players while the main thread
// may be delivering an event of the same player (a volume change the load just made).
TEST(MediaPlayer, ListenersAddedWhileAnotherThreadDeliversEvents) {
  midp::ReferenceCountedPointer<StepPlayer> p(new StepPlayer());
  constexpr int kListeners = 200;
  std::vector<midp::ReferenceCountedPointer<RecordingListener>> listeners;
  for (int i = 0; i < kListeners; ++i) listeners.emplace_back(new RecordingListener());
  std::atomic<bool> adding{true}, delivering{false};
  std::thread main([&] {
    while (adding) {
      p->notifyListeners(PlayerListener::VOLUME_CHANGED, nullptr);
      delivering = true;
    }
  });
  while (!delivering) std::this_thread::yield();
  for (auto& listener : listeners) p->addPlayerListener(listener.get());
  adding = false;
  main.join();

  // Every registration hears the next event, once.
  std::vector<size_t> before;
  for (auto& listener : listeners) before.push_back(listener->events.size());
  p->notifyListeners(PlayerListener::STOPPED, nullptr);
  for (int i = 0; i < kListeners; ++i) {
    ASSERT_EQ(listeners[i]->events.size(), before[i] + 1) << i;
    EXPECT_EQ(listeners[i]->events.back(), "stopped");
  }
  EXPECT_GE(before.front(), before.back()) << "an earlier listener heard at least as many";
}

class MediaPlayerLoop : public testsupport::VirtualLoopTest {};

TEST_F(MediaPlayerLoop, PostedEventsArriveOnTheMainLoopInOrder) {
  midp::ReferenceCountedPointer<RecordingListener> l(new RecordingListener());
  StepPlayer* raw = new StepPlayer();
  {
    midp::ReferenceCountedPointer<StepPlayer> p(raw);
    p->addPlayerListener(l.get());
    p->postEvent(PlayerListener::STARTED, true, 0);
    p->postEvent(PlayerListener::END_OF_MEDIA, true, 250000);
    p->postEvent(PlayerListener::STOPPED, true, 250000);
    p->postEvent(PlayerListener::CLOSED);
    EXPECT_TRUE(l->events.empty());  // nothing before the loop runs
  }
  // the last outside reference is gone; the posted events keep the player alive
  advanceMs(10);
  EXPECT_EQ(l->events, (Steps{"started", "endOfMedia", "stopped", "closed"}));
  EXPECT_EQ(l->times, (std::vector<int64_t>{0, 250000, 250000, -1}));
  EXPECT_EQ(l->players, (std::vector<Player*>(4, raw)));
  EXPECT_EQ(l->getRefCount(), 1);  // the player is gone and let go of the listener
}

}  // namespace
