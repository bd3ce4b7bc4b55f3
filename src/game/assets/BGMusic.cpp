/*
 * Carries one music track at a time from request to playing by a state machine. Requests record
 * the wanted track and at most begin the first step; update, given the elapsed time, does the
 * rest: it polls for other audio, takes up queued player events, closes a stopped track and starts
 * the next one once the delay has run out. busy_ keeps play and stop out of a running update,
 * while eventsLock_ separately covers the event queue and the list of players whose events count.
 */
#include "game/assets/BGMusic.h"

#include <algorithm>
#include <cstring>

#include "game/assets/SoundManager.h"
#include "host/foundation/Log.h"
#include "runtime/Random.h"
#include "runtime/Thread.h"

namespace midp {

const int32_t BGMusic::kTracks[kTrackCount] = {6, 7, 8, 9, 10, 11};

namespace {

int32_t bgmusicOwnRandom(int32_t low, int32_t high) {
  // The fixed seed gives the same sequence on every run. nextInt leaves its bound out, hence the +
  // 1: a range of 0 to 5 asks for nextInt(6).
  static Random random(0x5EED);
  return low + random.nextInt(high + 1 - low);
}

BGMusic::RandomRange gBGMusicRandom = bgmusicOwnRandom;

}  // namespace

void BGMusic::setRandomRange(RandomRange random) { gBGMusicRandom = random ? random : bgmusicOwnRandom; }

BGMusic::BGMusic(SoundManager* sounds) : sounds_(sounds) {}

BGMusic::~BGMusic() = default;

Class* BGMusic::getClass() { return new NamedClass("game.BGMusic"); }

// busy_ counts the shared holders, and -1 marks the exclusive one. A holder may enter again, as
// play does by calling stop: the count then goes 1, 2, 1, 0.
void BGMusic::enterShared() {
  for (;;) {
    int32_t value = busy_.load();
    if (value >= 0 && busy_.compare_exchange_weak(value, value + 1)) return;
    Thread::yield();
  }
}

void BGMusic::leaveShared() { busy_.fetch_sub(1); }

// Succeeds only from 0, so update waits until the last request has left. It does not nest: play or
// stop called from inside update would spin on the -1 for ever.
void BGMusic::enterExclusive() {
  for (;;) {
    int32_t idle = 0;
    if (busy_.compare_exchange_weak(idle, -1)) return;
    Thread::yield();
  }
}

void BGMusic::leaveExclusive() { busy_.store(0); }

void BGMusic::playerUpdate(Player* player, const char* event, Object* /*eventData*/) {
  if (!event) return;
  Event kind;
  if (std::strcmp(event, PlayerListener::STOPPED) == 0) {
    kind = Event::Stopped;
  } else if (std::strcmp(event, PlayerListener::END_OF_MEDIA) == 0) {
    kind = Event::EndOfMedia;
  } else if (std::strcmp(event, PlayerListener::CLOSED) == 0) {
    kind = Event::Closed;
  } else {
    return;
  }
  // Any thread may report; the state machine takes the events up in update.
  std::lock_guard<std::mutex> hold(eventsLock_);
  if (std::find(trackPlayers_.begin(), trackPlayers_.end(), player) == trackPlayers_.end()) return;
  events_.push_back(kind);
}

void BGMusic::takeEvents() {
  // Swapped with the events taken last time, emptied: both keep their room, so reporting
  // and taking events allocates nothing once they have grown.
  std::vector<Event>& taken = takenEvents_;
  taken.clear();
  {
    std::lock_guard<std::mutex> hold(eventsLock_);
    taken.swap(events_);
  }
  for (Event event : taken) handleEvent(event);
  taken.clear();
}

// "Stopped" and "end of media" count only in the state they belong to, so a late one changes
// nothing. "Closed" is taken in every state and leads to the next start.
void BGMusic::handleEvent(Event event) {
  switch (event) {
    case Event::Stopped:
      if (state_ == STATE_STOPPING) state_ = STATE_STOPPED;
      break;
    case Event::EndOfMedia:
      if (state_ == STATE_PLAYING) state_ = STATE_STOPPED;
      break;
    case Event::Closed:
      state_ = STATE_STARTING;
      startDelay_ = kStartDelayMs;
      break;
  }
}

void BGMusic::limitEventWait(int32_t elapsedMs) {
  if (state_ != STATE_STOPPING && state_ != STATE_CLOSING) {
    waitingIn_ = STATE_IDLE;
    return;
  }
  // The first call in a waiting state only starts the clock. With 400 ms frames the calls after it
  // count 400, 800 and 1200, and the last of these passes the limit.
  if (waitingIn_ != state_) {
    waitingIn_ = state_;
    waitedMs_ = 0;
    return;
  }
  waitedMs_ += elapsedMs;
  if (waitedMs_ < kEventWaitMs) return;
  ZLOG_WARN("music track %d: no \"%s\" from its player after %d ms; going on without it", currentTrack_,
            state_ == STATE_STOPPING ? PlayerListener::STOPPED : PlayerListener::CLOSED, waitedMs_);
  handleEvent(state_ == STATE_STOPPING ? Event::Stopped : Event::Closed);
}

void BGMusic::play(int32_t sound, int32_t flags) {
  enterShared();
  active_ = true;
  requestedTrack_ = sound;
  keep_ = (flags & FLAG_KEEP) != 0;
  listPosition_ = -1;
  replay_ = (flags & FLAG_REPLAY) != 0;
  // In the remaining states a change of track is already under way, and startNextTrack will pick
  // up requestedTrack_ at its end.
  if (state_ == STATE_PLAYING) {
    stop();
  } else if (state_ == STATE_IDLE || isStoppedWithoutTrack()) {
    // A track that failed to start left nothing to close: the request starts at once.
    state_ = STATE_STARTING;
    startDelay_ = 0;
  }
  leaveShared();
}

void BGMusic::stop() {
  enterShared();
  if (state_ == STATE_PLAYING) {
    state_ = STATE_STOPPING;
    sounds_->stop(handle_);
  }
  leaveShared();
}

void BGMusic::playRandom() {
  const int32_t i = gBGMusicRandom(0, kTrackCount - 1);
  play(kTracks[i], 0);
  // Set after play, which resets the position to -1.
  listPosition_ = i;
}

void BGMusic::cycle() {
  if (listPosition_ == -1) {
    playRandom();
  } else if (isStoppedWithoutTrack()) {
    state_ = STATE_STARTING;
    startDelay_ = 0;
  } else {
    // Stopping is enough to move on: once the track is closed, startNextTrack takes the one at
    // listPosition_.
    stop();
  }
}

void BGMusic::disable() {
  active_ = false;
  applyVolume();
  listPosition_ = -1;
}

void BGMusic::suspend() {
  suspended_ = true;
  // A track that is still being stopped for a switch is closed as well: its "stopped"
  // would otherwise find the track forgotten by resumeAfterSuspend, and nothing would close
  // it or start the requested one.
  if (state_ == STATE_PLAYING || state_ == STATE_STOPPING || state_ == STATE_STOPPED) {
    if (state_ == STATE_PLAYING) {
      // Written out rather than calling stop, which would wait for the guard that update holds
      // when it calls suspend.
      state_ = STATE_STOPPING;
      sounds_->stop(handle_);
    }
    state_ = STATE_CLOSING;
    if (currentTrack_ != -1) sounds_->unloadSound(currentTrack_);
  }
}

void BGMusic::resumeAfterSuspend() {
  suspended_ = false;
  waitingForOtherAudio_ = true;
  pollTimer_ = 0;
  // With the track forgotten, startNextTrack does not take the same request for a repeat and mute
  // it.
  currentTrack_ = -1;
}

void BGMusic::applyVolume() { sounds_->setGroup1Volume(musicOn_ && active_ ? 1.0f : 0.0f); }

void BGMusic::setMusicEnabled(bool enabled) {
  musicOption_ = enabled;
  musicOn_ = musicOption_ && allowed_;
  applyVolume();
}

void BGMusic::setOtherAudioPlaying(bool playing) {
  allowed_ = !playing;
  musicOn_ = musicOption_ && allowed_;
  applyVolume();
}

void BGMusic::update(int32_t elapsedMs) {
  enterExclusive();
  pollTimer_ -= elapsedMs;
  if (pollTimer_ <= 0) {
    pollTimer_ = kPollMs;
    SoundMedia* media = sounds_->getMedia();
    const bool otherAudio = media && media->isOtherAudioPlaying();
    if (!waitingForOtherAudio_) {
      if (otherAudio) {
        suspend();
        resumeAfterSuspend();
      }
    } else if (!otherAudio) {
      waitingForOtherAudio_ = false;
    } else if (!keep_) {
      // The request may still start later, but at volume 0 until play sets active_ again.
      active_ = false;
    }
  }
  takeEvents();
  if (state_ == STATE_STOPPED && !waitingForOtherAudio_ && !suspended_ && currentTrack_ != -1) {
    state_ = STATE_CLOSING;
    // Closing the players reports "closed", taken up just below.
    sounds_->unloadSound(currentTrack_);
  }
  takeEvents();
  limitEventWait(elapsedMs);
  if (state_ == STATE_STARTING && !waitingForOtherAudio_ && !suspended_) {
    // The start comes on the update after the delay is used up: with 100 ms frames 250 goes to
    // 150, 50 and -50, and the fourth update starts the track.
    if (startDelay_ > 0) {
      startDelay_ -= elapsedMs;
    } else {
      startNextTrack();
    }
  }
  leaveExclusive();
}

void BGMusic::startNextTrack() {
  // A track that merely comes round again, with no list, no flag and no new request, is started
  // all the same but at volume 0. This line can clear active_, never set it.
  active_ = active_ && (listPosition_ != -1 || keep_ || currentTrack_ != requestedTrack_ || replay_);
  replay_ = false;
  applyVolume();
  if (listPosition_ != -1) {
    requestedTrack_ = kTracks[listPosition_];
    // Position 5 (track 11) wraps to 0, so track 6 follows.
    listPosition_ = (listPosition_ + 1) % kTrackCount;
  }
  currentTrack_ = requestedTrack_;
  sounds_->loadSound(currentTrack_);
  {
    // Filled before the listener is added and play is called, so an event reported during the
    // start is already recognised.
    std::lock_guard<std::mutex> hold(eventsLock_);
    trackPlayers_.clear();
    for (int32_t i = 0; i < sounds_->getPoolSize(currentTrack_); ++i)
      trackPlayers_.push_back(sounds_->getPlayer(currentTrack_, i));
  }
  sounds_->addListener(currentTrack_, this);
  handle_ = sounds_->play(currentTrack_);
  state_ = STATE_PLAYING;
  if (handle_ < 0) {
    // No player could start the track: nothing will ever report "stopped" or "closed", so
    // the controller stops here and the next request proceeds.
    sounds_->unloadSound(currentTrack_);
    currentTrack_ = -1;
    state_ = STATE_STOPPED;
  }
}

}  // namespace midp
