#include "platform/PlayerIPhoneCoreAudio.h"

#include <algorithm>
#include <cmath>

#include "host/audio/AudioFile.h"
#include "host/audio/AudioSession.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "runtime/Thread.h"

namespace {

std::atomic<host::AudioQueueSink> gMusicQueueSink{host::AudioQueueSink::OpenAL};

constexpr double kMusicBufferSeconds = 0.5;
constexpr uint32_t kMusicMinBufferBytes = 16;
constexpr int32_t kMusicFillPauseMs = 25;

// The queue is given a moment after each first fill. A run on the virtual clock (a scripted
// run, heard by no one) spends no real time on it: its frames do not wait for the audio.
void pauseAfterFill() {
  if (!host::clock().isVirtual()) midp::Thread::sleep(kMusicFillPauseMs);
}

// Moves the state to REALIZED unless the player was closed meanwhile; answers the state
// it replaced.
int32_t musicStateToRealized(std::atomic<int32_t>& state) {
  int32_t seen = state.load();
  while (seen != midp::Player::CLOSED && !state.compare_exchange_weak(seen, midp::Player::REALIZED)) {
  }
  return seen;
}

}  // namespace

PlayerIPhoneCoreAudio::PlayerIPhoneCoreAudio(std::unique_ptr<host::AudioFile> file)
    : file_(std::move(file)) {}

PlayerIPhoneCoreAudio::~PlayerIPhoneCoreAudio() {
  // Nobody holds the player any more: close without events, whose delivery would need it.
  if (state_ != CLOSED) state_ = CLOSED;
  closeQueue(false);
}

void PlayerIPhoneCoreAudio::setQueueSink(host::AudioQueueSink sink) { gMusicQueueSink = sink; }
host::AudioQueueSink PlayerIPhoneCoreAudio::queueSink() { return gMusicQueueSink.load(); }

midp::Class* PlayerIPhoneCoreAudio::getClass() {
  return new midp::NamedClass("javax.microedition.media.iphone.PlayerIPhoneCoreAudio");
}

midp::Control* PlayerIPhoneCoreAudio::getControl(midp::String* name) {
  midp::ReferenceCountedPointer<midp::String> held(name);
  if (name && name->equals("VolumeControl")) return static_cast<midp::VolumeControl*>(this);
  return nullptr;
}

void PlayerIPhoneCoreAudio::realize() {
  if (state_ != UNREALIZED || queue_ || !file_) return;
  const host::AudioStreamBasicDescription& format = file_->dataFormat();
  sampleRate_ = format.mSampleRate > 0 ? format.mSampleRate : 44100.0;
  framesPerPacket_ = format.mFramesPerPacket;
  secondsPerFrame_ = static_cast<float>(1.0 / sampleRate_);
  int32_t status = 0;
  queue_ = host::AudioQueue::newOutput(
      format, [this](host::AudioQueue& q, host::AudioQueueBufferRef b) { onBufferDone(q, b); }, queueSink(),
      &status);
  if (!queue_) ZLOG_WARN("music: no output queue for the file (error %d); it will not sound", status);
  setContentType(new midp::String("audio/x-caf"));
  state_ = REALIZED;
}

void PlayerIPhoneCoreAudio::prefetch() {
  Player::prefetch();
  if (state_ != REALIZED || !queue_ || buffers_[0] != nullptr) return;
  const host::AudioStreamBasicDescription& format = file_->dataFormat();
  const uint32_t maxPacketSize = std::max<uint32_t>(1, file_->packetSizeUpperBound());
  uint32_t bufferSize;
  if (format.mFramesPerPacket != 0) {
    const uint32_t packets =
        static_cast<uint32_t>(format.mSampleRate / format.mFramesPerPacket * kMusicBufferSeconds);
    bufferSize = packets * maxPacketSize;
  } else {
    bufferSize = std::max(kMaxBufferBytes, maxPacketSize);
  }
  if (bufferSize > kMaxBufferBytes && bufferSize > maxPacketSize)
    bufferSize = kMaxBufferBytes;
  else
    bufferSize = std::max(bufferSize, kMusicMinBufferBytes);
  packetsToRead_ = std::max<uint32_t>(1, bufferSize / maxPacketSize);
  bufferSize = std::max(bufferSize, packetsToRead_ * maxPacketSize);

  // The running-state listener keeps the player alive until close.
  queue_->addPropertyListener(
      host::kAudioQueueProperty_IsRunning,
      [this](host::AudioQueue& q, host::AudioQueuePropertyID) { onRunningChanged(q); }, &listenerToken_);
  addRef();
  listenerHeld_ = true;

  const bool variable = format.mBytesPerPacket == 0 || format.mFramesPerPacket == 0;
  for (auto& buffer : buffers_) {
    if (variable)
      queue_->allocateBufferWithPacketDescriptions(bufferSize, packetsToRead_, &buffer);
    else
      queue_->allocateBuffer(bufferSize, &buffer);
  }
  state_ = PREFETCHED;
}

void PlayerIPhoneCoreAudio::start() {
  Player::start();
  if (state_ == STARTED || state_ == CLOSED) return;
  state_ = STARTED;
  if (!queue_) return;
  midp::ReferenceCountedPointer<PlayerIPhoneCoreAudio> hold(this);
  startPlayback();
}

void PlayerIPhoneCoreAudio::startPlayback() {
  if (!queue_) return;
  ending_ = false;
  for (int i = 0; i < kNumBuffers; ++i) {
    // A buffer still queued (paused at stop) holds the audio that comes next.
    if (!buffers_[i] || inQueue_[i].load()) continue;
    fillBuffer(*queue_, buffers_[i], false);
    pauseAfterFill();
  }
  bool anyQueued = false;
  for (const auto& q : inQueue_) anyQueued = anyQueued || q.load();
  if (!anyQueued) {
    // Nothing left to play (an empty file, or the end was reached before): the media
    // ends now rather than leaving an idle queue running.
    postEvent(midp::PlayerListener::END_OF_MEDIA, true, mediaTimeOffset_.load());
    if (musicStateToRealized(state_) == STARTED) postEvent(midp::PlayerListener::STOPPED);
    return;
  }
  {
    host::AudioLockGuard lock;
    queue_->prime(1);
  }
  pauseAfterFill();
  host::AudioLockGuard lock;
  queue_->start();
  queue_->setVolume(static_cast<float>(level_.load()) * 0.01f);
  // The queue runs again: while a movie still plays, the next poll pauses it anew.
  paused_ = false;
}

void PlayerIPhoneCoreAudio::fillBuffer(host::AudioQueue& queue, host::AudioQueueBufferRef buffer,
                                       bool fromCallback) {
  if (!file_) return;
  const int index = bufferIndex(buffer);
  bool rewound = false;
  for (;;) {
    uint32_t bytes = 0;
    const bool withDescriptions = buffer->mPacketDescriptionCapacity > 0;
    const int64_t packets =
        file_->readPackets(currentPacket_.load(), packetsToRead_, buffer->mAudioData, &bytes,
                           withDescriptions ? buffer->mPacketDescriptions : nullptr);
    if (packets > 0) {
      buffer->mAudioDataByteSize = bytes;
      buffer->mPacketDescriptionCount = withDescriptions ? static_cast<uint32_t>(packets) : 0;
      currentPacket_ += packets;
      if (index >= 0) inQueue_[index] = true;
      if (queue.enqueueBuffer(buffer) != 0 && index >= 0) inQueue_[index] = false;
      return;
    }
    // The file is exhausted. A rewind that yields nothing as well is the end of the media,
    // whatever the loop count (an empty file would otherwise rewind for ever).
    const int32_t loops = loopCount_.load();
    if (loops != 0 && !rewound) {
      if (loops > 0) setLoopCount(loops - 1);
      currentPacket_ = 0;
      rewound = true;
      continue;
    }
    if (fromCallback && !ending_.exchange(true)) {
      postEvent(midp::PlayerListener::END_OF_MEDIA, true, getMediaTime());
      queue.flush();
      queue.stop(false);  // what is queued plays out
    }
    return;
  }
}

void PlayerIPhoneCoreAudio::onBufferDone(host::AudioQueue& queue, host::AudioQueueBufferRef buffer) {
  midp::ReferenceCountedPointer<PlayerIPhoneCoreAudio> hold(this);
  const int index = bufferIndex(buffer);
  if (index >= 0) inQueue_[index] = false;
  if (state_ == STARTED && !ending_.load()) fillBuffer(queue, buffer, true);
}

void PlayerIPhoneCoreAudio::onRunningChanged(host::AudioQueue& queue) {
  midp::ReferenceCountedPointer<PlayerIPhoneCoreAudio> hold(this);
  if (state_ == CLOSED) return;
  uint32_t running = 0;
  queue.getIsRunning(&running);
  if (running) {
    postEvent(midp::PlayerListener::STARTED, true, getMediaTime());
    return;
  }
  // The end of a run that the player dropped itself (a rewind while stopped) is no news.
  int32_t own = ownStops_.load();
  while (own > 0 && !ownStops_.compare_exchange_weak(own, own - 1)) {
  }
  if (own > 0) return;
  if (musicStateToRealized(state_) == STARTED) {
    // The queue ended on its own; a player stopped by its owner already said "stopped".
    postEvent(midp::PlayerListener::STOPPED);
  }
}

int PlayerIPhoneCoreAudio::bufferIndex(host::AudioQueueBufferRef buffer) const {
  for (int i = 0; i < kNumBuffers; ++i)
    if (buffers_[i] == buffer) return i;
  return -1;
}

void PlayerIPhoneCoreAudio::stop() {
  if (state_ == STARTED && queue_) {
    {
      host::AudioLockGuard lock;
      queue_->pause();
    }
    postEvent(midp::PlayerListener::STOPPED, true, getMediaTime());
  }
  if (state_ == CLOSED) return;  // a closed player stays closed
  Player::stop();
}

void PlayerIPhoneCoreAudio::update(bool exclusiveActive) {
  if (state_ != STARTED || !queue_) return;
  if (paused_ && !exclusiveActive) {
    paused_ = false;
    host::AudioLockGuard lock;
    queue_->start();
  } else if (!paused_ && exclusiveActive) {
    paused_ = true;
    host::AudioLockGuard lock;
    queue_->pause();
  }
}

int64_t PlayerIPhoneCoreAudio::setMediaTime(int64_t microseconds) {
  if (queue_) {
    if (state_ == STARTED) {
      queue_->flush();
    } else if (state_ != CLOSED) {
      // Buffers left queued by a stop hold audio of the old position: drop them, so the
      // next start refills every buffer from the new one.
      bool anyQueued = false;
      for (const auto& q : inQueue_) anyQueued = anyQueued || q.load();
      if (anyQueued) {
        host::AudioLockGuard lock;
        uint32_t running = 0;
        queue_->getIsRunning(&running);
        if (running) ++ownStops_;
        queue_->stop(true);
        for (auto& q : inQueue_) q = false;
      }
    }
  }
  mediaTimeOffset_ = static_cast<int32_t>(microseconds);
  const double fpp = framesPerPacket_ ? static_cast<double>(framesPerPacket_) : 1.0;
  currentPacket_ = static_cast<int64_t>(sampleRate_ / fpp * (static_cast<double>(microseconds) * 0.000001));
  return getMediaTime();
}

int64_t PlayerIPhoneCoreAudio::getMediaTime() {
  if (!queue_) return -1;
  double sampleTime = 0;
  if (queue_->getCurrentTime(&sampleTime) == host::kAudioQueueErr_InvalidRunState) return -1;
  int64_t t = static_cast<int64_t>(sampleTime * secondsPerFrame_ * 1000000.0);
  if (t < 0) t = 0;
  return mediaTimeOffset_.load() + t;
}

int64_t PlayerIPhoneCoreAudio::getDuration() {
  if (duration_ == -1 && file_) {
    const double frames =
        static_cast<double>(static_cast<float>(file_->audioDataPacketCount() * framesPerPacket_));
    duration_ = static_cast<int64_t>(frames * secondsPerFrame_ * 1000000.0);
  }
  return duration_ < 0 ? 0 : duration_;
}

void PlayerIPhoneCoreAudio::setLevel(int32_t level) {
  level_ = level;
  if (queue_) queue_->setVolume(static_cast<float>(level) * 0.01f);
  // The frame tick re-applies the music level every frame: on the main thread the event is
  // told at once, which listeners allow from any thread, rather than posted (a posting
  // allocates).
  if (host::RunLoop::main().isMainThread())
    notifyListeners(midp::PlayerListener::VOLUME_CHANGED, nullptr);
  else
    postEvent(midp::PlayerListener::VOLUME_CHANGED);
}

int32_t PlayerIPhoneCoreAudio::getLevel() {
  if (queue_) level_ = static_cast<int32_t>(std::lround(queue_->volume() * 100.0f));
  return level_.load();
}

void PlayerIPhoneCoreAudio::close() {
  if (state_ != CLOSED) state_ = CLOSED;  // from here on the running-state listener ignores the queue
  closeQueue(true);
}

void PlayerIPhoneCoreAudio::closeQueue(bool postEvents) {
  if (!queue_) {
    file_.reset();
    return;
  }
  std::unique_ptr<host::AudioQueue> queue = std::move(queue_);
  const bool listenerHeld = listenerHeld_;
  listenerHeld_ = false;
  host::AudioLockGuard lock;
  queue->stop(true);
  for (int i = 0; i < kNumBuffers; ++i) {
    if (buffers_[i]) queue->freeBuffer(buffers_[i]);
    buffers_[i] = nullptr;
    inQueue_[i] = false;
  }
  if (listenerHeld) queue->removePropertyListener(listenerToken_);
  if (postEvents) postEvent(midp::PlayerListener::CLOSED);
  queue.reset();  // disposes of it at once; no callback reads the file after this
  file_.reset();
  // The listener's reference goes last, and nothing of the player is touched after it.
  if (listenerHeld) midp::releaseReference(this);
}
