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
  // Delivered from a copy, outside the lock: a listener may register another.
  std::vector<ReferenceCountedPointer<PlayerListener>> listeners;
  {
    std::lock_guard<std::mutex> hold(listenersLock_);
    listeners.reserve(static_cast<size_t>(listeners_.size()));
    for (int32_t i = 0; i < listeners_.size(); ++i) listeners.emplace_back(listeners_.elementAt(i));
  }
  for (const auto& listener : listeners) {
    if (listener) listener->playerUpdate(this, event, eventData);
  }
}

void Player::postEvent(const char* event, bool withTime, int64_t mediaTime) {
  ReferenceCountedPointer<Player> self(this);
  host::RunLoop::main().performOnMain([self, event, withTime, mediaTime]() {
    self->notifyListeners(event, withTime ? new Long(mediaTime) : nullptr);
  });
}

}  // namespace midp
