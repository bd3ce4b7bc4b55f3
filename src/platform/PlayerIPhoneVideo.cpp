#include "platform/PlayerIPhoneVideo.h"

#include "host/audio/MoviePlayerController.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/Thread.h"

namespace {

// Runs fn on the main thread and waits for it (at once when already there).
// From the game's frame thread the wait counts as off the frame: the main thread it waits
// for may be pausing the game.
void onMovieMain(const std::function<void()>& fn) {
  midp::MainThreadWaitScope offFrame;
  host::RunLoop::main().performOnMain(fn, true);
}

// The device model on which the game loop runs on its own thread.
constexpr int32_t kThreadedLoopModel = 3;

}  // namespace

// ---------------------------------------------------------------------------------------
// PlayerIPhone2

PlayerIPhone2::PlayerIPhone2(std::string resourcePath, PlayerIPhoneVideo* player)
    : resourcePath_(std::move(resourcePath)), player_(player) {
  midp::addReference(player_);
  held_ = true;
}

PlayerIPhone2::~PlayerIPhone2() {
  dropController();
  if (held_ && player_) midp::releaseReference(player_);
}

void PlayerIPhone2::init() {
  // Playing again: the old controller goes first instead of being left behind.
  dropController();
  if (!held_ && player_) {
    midp::addReference(player_);
    held_ = true;
  }
  moviePlayer_ = std::make_unique<host::MoviePlayerController>(resourcePath_);
  host::ApplicationFlags::setStatusBarHidden(true);
  moviePlayer_->setScalingMode(0);
  std::weak_ptr<PlayerIPhone2> weak = weak_from_this();
  const uint64_t id = moviePlayer_->id();
  observer_ = host::NotificationCenter::defaultCenter().addObserver(
      host::MoviePlayerController::kPlaybackDidFinishNotification,
      [weak, id](const std::string&, const nlohmann::json& info) {
        if (info.value("controller", uint64_t{0}) != id) return;
        if (auto self = weak.lock()) self->moviePlayBackDidFinish();
      });
}

void PlayerIPhone2::play() {
  host::ApplicationFlags::setIdleTimerDisabled(false);
  if (moviePlayer_) moviePlayer_->play();
}

void PlayerIPhone2::stop() {
  if (moviePlayer_) moviePlayer_->stop();
}

void PlayerIPhone2::moviePlayBackDidFinish() { close(); }

void PlayerIPhone2::close() {
  std::shared_ptr<PlayerIPhone2> keep = shared_from_this();
  dropController();
  host::ApplicationFlags::setIdleTimerDisabled(false);
  if (!held_ || !player_) return;
  held_ = false;
  midp::ReferenceCountedPointer<PlayerIPhoneVideo> player(player_);
  midp::releaseReference(player_);  // the local reference keeps it until the events are out
  player->postEvent(midp::PlayerListener::END_OF_MEDIA);
  player->postEvent(midp::PlayerListener::STOPPED);
}

void PlayerIPhone2::release() {
  dropController();
  player_ = nullptr;
  held_ = false;
}

void PlayerIPhone2::dropController() {
  if (observer_) host::NotificationCenter::defaultCenter().removeObserver(observer_);
  observer_ = 0;
  if (moviePlayer_) moviePlayer_->stop();
  moviePlayer_.reset();
}

// ---------------------------------------------------------------------------------------
// PlayerIPhoneVideo

PlayerIPhoneVideo::PlayerIPhoneVideo(const std::string& resourcePath)
    : movie_(std::make_shared<PlayerIPhone2>(resourcePath, this)) {}

PlayerIPhoneVideo::~PlayerIPhoneVideo() {
  // Nothing holds the player any more, so the partner holds no reference on it.
  if (movie_) movie_->release();
  movie_.reset();
}

midp::Control* PlayerIPhoneVideo::getControl(midp::String* name) {
  midp::ReferenceCountedPointer<midp::String> held(name);
  return nullptr;
}

void PlayerIPhoneVideo::realize() {
  if (state_ != UNREALIZED) return;
  state_ = REALIZED;
  setContentType(new midp::String("video/mp4"));
}

void PlayerIPhoneVideo::prefetch() {
  Player::prefetch();
  if (state_ != REALIZED) return;
  if (std::shared_ptr<PlayerIPhone2> movie = movie_) onMovieMain([movie] { movie->init(); });
  state_ = PREFETCHED;
}

void PlayerIPhoneVideo::start() {
  Player::start();
  if (state_ == STARTED) return;
  state_ = STARTED;
  postEvent(midp::PlayerListener::STARTED);
  starting_ = true;
  if (midp::RuntimeIPhone::getInstance()->getPlatformType() == kThreadedLoopModel) {
    // The main thread's next poll sees this exclusive player and closes OpenAL.
    midp::MainThreadWaitScope offFrame;
    while (PlayerIPhoneOpenAL::hasContext() && state_ == STARTED) midp::Thread::yield();
  }
  if (std::shared_ptr<PlayerIPhone2> movie = movie_) {
    const bool play = state_ == STARTED;
    onMovieMain([movie, play] {
      if (play)
        movie->play();
      else
        movie->close();
    });
  }
  starting_ = false;
}

void PlayerIPhoneVideo::stop() {
  if (state_ == STARTED && movie_) {
    std::shared_ptr<PlayerIPhone2> movie = movie_;
    onMovieMain([movie] { movie->stop(); });
  }
  Player::stop();
}

void PlayerIPhoneVideo::close() {
  std::shared_ptr<PlayerIPhone2> movie = std::move(movie_);
  if (!movie) return;
  // The partner's reference may be the last but one: keep the player until this returns.
  midp::ReferenceCountedPointer<PlayerIPhoneVideo> self(this);
  onMovieMain([movie, this] {
    const bool held = movie->holdsPlayer();
    movie->release();
    if (held) midp::releaseReference(this);
  });
}
