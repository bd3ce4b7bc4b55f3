#include "platform/Player.h"

#include <vector>

#include "host/foundation/RunLoop.h"
#include "runtime/Random.h"

namespace midp {

Player::~Player() {
  contentType_.reset();
  listeners_.removeAllElements();
}

void Player::prefetch() {
  if (state_ == UNREALIZED) realize();
}

void Player::setLoopCount(int32_t count) { loopCount_ = count; }

void Player::start() {
  if (state_ == UNREALIZED || state_ == REALIZED) prefetch();
}

void Player::stop() {
  realize();
  if (state_ != REALIZED) state_ = REALIZED;
}

void Player::addPlayerListener(PlayerListener* listener) {
  std::lock_guard<std::mutex> hold(listenersLock_);
  listeners_.addElement(listener);
}

void Player::notifyListeners(const char* event, Object* eventData) {
  ReferenceCountedPointer<Object> data(eventData);
  // Delivered from a copy, outside the lock: a listener may register another. A player has a
  // listener or two, so the copy stays on the stack (an event allocates nothing) unless
  // there are more.
  constexpr int32_t kOnStack = 4;
  ReferenceCountedPointer<PlayerListener> few[kOnStack];
  std::vector<ReferenceCountedPointer<PlayerListener>> more;
  int32_t count = 0;
  {
    std::lock_guard<std::mutex> hold(listenersLock_);
    count = listeners_.size();
    for (int32_t i = 0; i < count; ++i) {
      if (i < kOnStack)
        few[i] = listeners_.elementAt(i);
      else
        more.emplace_back(listeners_.elementAt(i));
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    PlayerListener* listener = i < kOnStack ? few[i].get() : more[static_cast<size_t>(i - kOnStack)].get();
    if (listener) listener->playerUpdate(this, event, eventData);
  }
}

Long* Player::eventTime(int64_t mediaTime) {
  // Held only here: no listener kept the last one, so it carries this event's time instead
  // of a new one being made for every event (the first is made with the player).
  if (eventTime_->getRefCount() == 1)
    eventTime_->value_ = mediaTime;
  else
    eventTime_ = new Long(mediaTime);
  return eventTime_.get();
}

void Player::postEvent(const char* event, bool withTime, int64_t mediaTime) {
  ReferenceCountedPointer<Player> self(this);
  host::RunLoop::main().performOnMain([self, event, withTime, mediaTime]() {
    self->notifyListeners(event, withTime ? self->eventTime(mediaTime) : nullptr);
  });
}

}  // namespace midp
