#include "host/audio/AudioQueue.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio/AudioSession.h"
#include "host/audio/OpenALDevice.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"

namespace host {
struct AudioQueueSlot {
  AudioQueueBuffer buffer;
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<AudioStreamPacketDescription[]> descriptions;
  bool queued = false;
};

namespace {

constexpr auto kAudioQueuePoll = std::chrono::milliseconds(2);

// A first-in first-out list of the few buffers a queue cycles through, in one vector: once
// it has grown to hold them, moving them through allocates nothing (a deque allocates a
// block whenever its back crosses into a new one, every few hundred buffers of a stream).
template <typename T>
class ShortFifo {
 public:
  using const_iterator = typename std::vector<T>::const_iterator;
  void push_back(T v) { items_.push_back(v); }
  void pop_front() { items_.erase(items_.begin()); }
  T& front() { return items_.front(); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

}  // namespace

struct AudioQueue::Impl {
  AudioStreamBasicDescription format;
  OutputCallback callback;
  AudioQueueSink sink = AudioQueueSink::Clock;
  ALenum alFormat = 0;

  mutable std::mutex m;
  std::condition_variable cv;
  std::thread worker;
  std::thread::id workerId;
  AudioQueue* owner = nullptr;
  std::atomic<bool> disposed{false};
  // Bumped by an immediate stop: whatever the sink holds from before is dropped.
  std::atomic<uint64_t> generation{0};

  std::vector<std::unique_ptr<AudioQueueSlot>> slots;
  ShortFifo<AudioQueueBuffer*> fifo;       // enqueued, not yet played
  ShortFifo<AudioQueueBuffer*> completed;  // played, callback not yet made
  uint64_t callbacksIssued = 0;             // buffers moved to completed
  uint64_t callbacksDone = 0;
  bool running = false;
  bool paused = false;
  bool stopping = false;
  double sampleTime = 0;     // frames of the buffers played in this run
  double partialFrames = 0;  // frames into the head buffer
  float volume = 1.0f;
  std::deque<bool> runningChanges;  // IsRunning values still to announce
  bool announcedRunning = false;    // the value being announced to the listeners
  std::map<int, PropertyListener> listeners;
  int nextToken = 1;
  int deliveringToken = 0;

  // Clock pacing: when the head buffer began, and how far it had got when paused.
  int64_t headStartNs = -1;
  int64_t pausedElapsedNs = 0;

  // OpenAL state, guarded by the audio lock.
  ALCcontext* alContext = nullptr;
  ALuint alSource = 0;
  ShortFifo<ALuint> alBuffers;  // on the source, in order: the first fifo entries
  // The worker's copy of the fifo for one streaming step, kept so a step allocates nothing.
  std::vector<AudioQueueBuffer*> pending;

  uint32_t framesOf(const AudioQueueBuffer* b) const { return b->mAudioDataByteSize / format.mBytesPerFrame; }
  AudioQueueSlot* slotOf(const AudioQueueBuffer* b) {
    for (auto& s : slots)
      if (&s->buffer == b) return s.get();
    return nullptr;
  }
  void dropFifoLocked() {
    for (AudioQueueBuffer* b : fifo)
      if (AudioQueueSlot* s = slotOf(b)) s->queued = false;
    fifo.clear();
    headStartNs = -1;
    pausedElapsedNs = 0;
    partialFrames = 0;
  }
  void completeHeadLocked() {
    AudioQueueBuffer* b = fifo.front();
    fifo.pop_front();
    if (AudioQueueSlot* s = slotOf(b)) s->queued = false;
    sampleTime += framesOf(b);
    partialFrames = 0;
    completed.push_back(b);
    ++callbacksIssued;
  }
  // Under the audio lock: forget the source's buffers (deleting them while their context lives).
  void resetOpenALLocked() {
    if (alSource && alContext && alcGetCurrentContext() == alContext) {
      alSourceStop(alSource);
      alSourcei(alSource, AL_BUFFER, 0);
      for (ALuint b : alBuffers) alDeleteBuffers(1, &b);
    }
    alBuffers.clear();
  }
  void releaseOpenALLocked() {
    resetOpenALLocked();
    if (alSource && alContext && alcGetCurrentContext() == alContext) alDeleteSources(1, &alSource);
    alSource = 0;
    alContext = nullptr;
  }

  void run();
  // One step of clock pacing under m; answers how long to wait before the next.
  std::chrono::nanoseconds clockStepLocked();
  // One step of OpenAL streaming; m is not held on entry or exit. False when no context
  // is current (the caller paces by the clock).
  bool openALStep(std::unique_lock<std::mutex>& lk);
};

std::chrono::nanoseconds AudioQueue::Impl::clockStepLocked() {
  const int64_t now = clock().nowNs();
  while (!fifo.empty()) {
    if (headStartNs < 0) headStartNs = now;
    const int64_t duration = static_cast<int64_t>(framesOf(fifo.front()) * 1e9 / format.mSampleRate);
    if (now - headStartNs < duration) {
      partialFrames = (now - headStartNs) * format.mSampleRate / 1e9;
      break;
    }
    headStartNs += duration;
    completeHeadLocked();
  }
  if (fifo.empty()) headStartNs = -1;
  return kAudioQueuePoll;
}

bool AudioQueue::Impl::openALStep(std::unique_lock<std::mutex>& lk) {
  // What to hand to the source, read under m; used under the audio lock only while no
  // immediate stop has happened since (a stop bumps the generation first).
  lk.lock();
  const uint64_t gen = generation.load();
  const bool playing = running && !paused;
  pending.assign(fifo.begin(), fifo.end());
  const float gain = volume;
  lk.unlock();

  // The audio lock may be held by a thread that is waiting for this queue to go away.
  while (!audioLock().try_lock()) {
    if (disposed.load()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::lock_guard<std::recursive_mutex> audio(audioLock(), std::adopt_lock);
  ALCcontext* current = alcGetCurrentContext();
  if (current != alContext) {
    // The context the source lived in went away or was replaced: start again in the current one.
    alBuffers.clear();
    alSource = 0;
    alContext = current;
  }
  if (!current) return false;
  if (gen != generation.load()) return true;
  if (!alSource) {
    alGetError();
    alGenSources(1, &alSource);
    if (alGetError() != AL_NO_ERROR) {
      alSource = 0;
      return false;
    }
  }
  ALint processed = 0;
  alGetSourcei(alSource, AL_BUFFERS_PROCESSED, &processed);
  processed = std::min<ALint>(processed, static_cast<ALint>(alBuffers.size()));
  for (ALint i = 0; i < processed; ++i) {
    ALuint b = alBuffers.front();
    alSourceUnqueueBuffers(alSource, 1, &b);
    alDeleteBuffers(1, &b);
    alBuffers.pop_front();
  }
  for (size_t i = alBuffers.size() + static_cast<size_t>(processed); i < pending.size(); ++i) {
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, alFormat, pending[i]->mAudioData, static_cast<ALsizei>(pending[i]->mAudioDataByteSize),
                 static_cast<ALsizei>(format.mSampleRate));
    alSourceQueueBuffers(alSource, 1, &b);
    alBuffers.push_back(b);
  }
  alSourcef(alSource, AL_GAIN, gain);
  ALint state = 0;
  alGetSourcei(alSource, AL_SOURCE_STATE, &state);
  if (playing && state != AL_PLAYING && !alBuffers.empty()) alSourcePlay(alSource);
  if (!playing && state == AL_PLAYING) alSourcePause(alSource);
  ALint offset = 0;
  alGetSourcei(alSource, AL_SAMPLE_OFFSET, &offset);

  lk.lock();
  if (gen == generation.load()) {
    for (ALint i = 0; i < processed && !fifo.empty(); ++i) completeHeadLocked();
    partialFrames = offset;
  }
  lk.unlock();
  return true;
}

void AudioQueue::Impl::run() {
  // The worker may outlive main's clock at exit (a queue still playing music): it keeps
  // the clock it paces by alive until it ends.
  const std::shared_ptr<Clock> pacing = clockPtr();
  std::unique_lock<std::mutex> lk(m);
  while (!disposed.load()) {
    if (!runningChanges.empty()) {
      announcedRunning = runningChanges.front();
      runningChanges.pop_front();
      // Each listener is looked up again before its call: one removed meanwhile is skipped.
      int token = 0;
      while (!disposed.load()) {
        auto it = listeners.upper_bound(token);
        if (it == listeners.end()) break;
        token = it->first;
        PropertyListener fn = it->second;
        deliveringToken = token;
        AudioQueue* q = owner;
        lk.unlock();
        if (q) fn(*q, kAudioQueueProperty_IsRunning);
        lk.lock();
        deliveringToken = 0;
        cv.notify_all();
      }
      continue;
    }
    if (!completed.empty()) {
      AudioQueueBuffer* b = completed.front();
      completed.pop_front();
      AudioQueue* q = owner;
      lk.unlock();
      if (q && callback) callback(*q, b);
      lk.lock();
      ++callbacksDone;
      cv.notify_all();
      continue;
    }
    const bool playing = running && !paused;
    if (running && !paused && stopping && fifo.empty()) {
      running = false;
      stopping = false;
      runningChanges.push_back(false);
      continue;
    }
    if (!running) {
      cv.wait(lk);
      continue;
    }
    switch (sink) {
      case AudioQueueSink::Manual:
        cv.wait(lk);
        break;
      case AudioQueueSink::Clock:
        if (playing) clockStepLocked();
        cv.wait_for(lk, kAudioQueuePoll);
        break;
      case AudioQueueSink::OpenAL: {
        lk.unlock();
        const bool onOpenAL = openALStep(lk);
        lk.lock();
        if (!onOpenAL && playing) clockStepLocked();
        if (completed.empty()) cv.wait_for(lk, kAudioQueuePoll);
        break;
      }
    }
  }
}

AudioQueue::AudioQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<AudioQueue> AudioQueue::newOutput(const AudioStreamBasicDescription& format,
                                                  OutputCallback callback, AudioQueueSink sink,
                                                  int32_t* status) {
  auto fail = [status](int32_t code) {
    if (status) *status = code;
    return std::unique_ptr<AudioQueue>();
  };
  if (format.mFormatID != kAudioFormatLinearPCM || format.mBytesPerFrame == 0 || format.mSampleRate <= 0 ||
      format.mChannelsPerFrame == 0)
    return fail(kAudioQueueErr_InvalidParameter);
  auto impl = std::make_shared<Impl>();
  impl->format = format;
  impl->callback = std::move(callback);
  impl->sink = sink;
  if (sink == AudioQueueSink::OpenAL) {
    impl->alFormat =
        openALFormatFor(static_cast<int>(format.mChannelsPerFrame), static_cast<int>(format.mBitsPerChannel));
    // OpenAL's 8-bit samples are unsigned, its 16-bit ones signed.
    const bool signedness = (format.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0;
    if (impl->alFormat == 0 || (format.mFormatFlags & kAudioFormatFlagIsFloat) ||
        signedness != (format.mBitsPerChannel == 16)) {
      ZLOG_WARN("audio: OpenAL plays 8 or 16-bit mono or stereo, not %u channels of %u bits",
                format.mChannelsPerFrame, format.mBitsPerChannel);
      return fail(kAudioQueueErr_InvalidParameter);
    }
  }
  std::unique_ptr<AudioQueue> queue(new AudioQueue(impl));
  impl->owner = queue.get();
  {
    // The worker starts by taking m, so it sees its own id.
    std::lock_guard<std::mutex> lk(impl->m);
    impl->worker = std::thread([impl] { impl->run(); });
    impl->workerId = impl->worker.get_id();
  }
  if (status) *status = 0;
  return queue;
}

AudioQueue::~AudioQueue() { dispose(); }

int32_t AudioQueue::allocateBuffer(uint32_t capacity, AudioQueueBufferRef* out) {
  return allocateBufferWithPacketDescriptions(capacity, 0, out);
}

int32_t AudioQueue::allocateBufferWithPacketDescriptions(uint32_t capacity, uint32_t descriptions,
                                                         AudioQueueBufferRef* out) {
  if (!out || capacity == 0) return kAudioQueueErr_InvalidParameter;
  *out = nullptr;
  std::lock_guard<std::mutex> lk(impl_->m);
  if (impl_->disposed.load()) return kAudioQueueErr_DisposalPending;
  auto slot = std::make_unique<AudioQueueSlot>();
  slot->data.reset(new uint8_t[capacity]());
  slot->buffer.mAudioData = slot->data.get();
  slot->buffer.mAudioDataBytesCapacity = capacity;
  if (descriptions > 0) {
    slot->descriptions.reset(new AudioStreamPacketDescription[descriptions]);
    slot->buffer.mPacketDescriptions = slot->descriptions.get();
    slot->buffer.mPacketDescriptionCapacity = descriptions;
  }
  *out = &slot->buffer;
  impl_->slots.push_back(std::move(slot));
  return 0;
}

int32_t AudioQueue::freeBuffer(AudioQueueBufferRef buffer) {
  std::lock_guard<std::mutex> lk(impl_->m);
  auto& slots = impl_->slots;
  auto it =
      std::find_if(slots.begin(), slots.end(), [buffer](const auto& s) { return &s->buffer == buffer; });
  if (it == slots.end()) return kAudioQueueErr_InvalidBuffer;
  if ((*it)->queued ||
      std::find(impl_->completed.begin(), impl_->completed.end(), buffer) != impl_->completed.end())
    return kAudioQueueErr_BufferInQueue;
  slots.erase(it);
  return 0;
}

int32_t AudioQueue::enqueueBuffer(AudioQueueBufferRef buffer) {
  std::lock_guard<std::mutex> lk(impl_->m);
  if (impl_->disposed.load()) return kAudioQueueErr_DisposalPending;
  AudioQueueSlot* slot = impl_->slotOf(buffer);
  if (!slot || slot->queued) return kAudioQueueErr_InvalidBuffer;
  if (buffer->mAudioDataByteSize == 0) return kAudioQueueErr_BufferEmpty;
  if (buffer->mAudioDataByteSize > buffer->mAudioDataBytesCapacity ||
      buffer->mAudioDataByteSize % impl_->format.mBytesPerFrame != 0)
    return kAudioQueueErr_InvalidParameter;
  slot->queued = true;
  if (impl_->fifo.empty() && impl_->running && !impl_->paused) impl_->headStartNs = clock().nowNs();
  impl_->fifo.push_back(buffer);
  impl_->cv.notify_all();
  return 0;
}

int32_t AudioQueue::prime(uint32_t frames, uint32_t* prepared) {
  std::lock_guard<std::mutex> lk(impl_->m);
  if (impl_->disposed.load()) return kAudioQueueErr_DisposalPending;
  uint64_t queued = 0;
  for (AudioQueueBuffer* b : impl_->fifo) queued += impl_->framesOf(b);
  if (prepared) *prepared = static_cast<uint32_t>(std::min<uint64_t>(queued, frames));
  return 0;
}

int32_t AudioQueue::start() {
  std::lock_guard<std::mutex> lk(impl_->m);
  Impl& q = *impl_;
  if (q.disposed.load()) return kAudioQueueErr_DisposalPending;
  if (!q.running) {
    q.running = true;
    q.paused = false;
    q.stopping = false;
    q.sampleTime = 0;
    q.partialFrames = 0;
    // Playback begins now on the clock, whenever the worker gets to it.
    q.headStartNs = q.fifo.empty() ? -1 : clock().nowNs();
    q.runningChanges.push_back(true);
  } else if (q.paused) {
    q.paused = false;
    if (q.headStartNs >= 0) q.headStartNs = clock().nowNs() - q.pausedElapsedNs;
  }
  q.cv.notify_all();
  return 0;
}

int32_t AudioQueue::pause() {
  std::lock_guard<std::mutex> lk(impl_->m);
  Impl& q = *impl_;
  if (q.disposed.load()) return kAudioQueueErr_DisposalPending;
  if (q.running && !q.paused) {
    q.paused = true;
    if (q.headStartNs >= 0) q.pausedElapsedNs = clock().nowNs() - q.headStartNs;
  }
  q.cv.notify_all();
  return 0;
}

int32_t AudioQueue::stop(bool immediate) {
  // An immediate stop resets the OpenAL source, under the audio lock taken before m (the
  // order every caller uses). From the queue's own callback the lock is only tried: its
  // holder may be waiting for this queue to be disposed.
  std::unique_lock<std::recursive_mutex> audio(audioLock(), std::defer_lock);
  if (immediate) {
    if (std::this_thread::get_id() == impl_->workerId) {
      while (!audio.try_lock()) {
        if (impl_->disposed.load()) return kAudioQueueErr_DisposalPending;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else {
      audio.lock();
    }
  }
  std::lock_guard<std::mutex> lk(impl_->m);
  Impl& q = *impl_;
  if (q.disposed.load()) return kAudioQueueErr_DisposalPending;
  if (!q.running) return 0;
  if (immediate || q.fifo.empty()) {
    if (immediate) {
      q.generation.fetch_add(1);
      q.dropFifoLocked();
      q.resetOpenALLocked();
    }
    q.running = false;
    q.paused = false;
    q.stopping = false;
    q.runningChanges.push_back(false);
  } else {
    q.stopping = true;
    if (q.paused) {
      q.paused = false;
      if (q.headStartNs >= 0) q.headStartNs = clock().nowNs() - q.pausedElapsedNs;
    }
  }
  q.cv.notify_all();
  return 0;
}

int32_t AudioQueue::flush() {
  std::lock_guard<std::mutex> lk(impl_->m);
  return impl_->disposed.load() ? kAudioQueueErr_DisposalPending : 0;
}

int32_t AudioQueue::dispose() {
  // Only the shared state is used from here on: when disposed from its own callback, the
  // owner may destroy this object as soon as the disposed flag is set.
  std::shared_ptr<Impl> impl = impl_;
  std::thread worker;
  {
    std::lock_guard<std::mutex> lk(impl->m);
    if (impl->disposed.load()) return 0;
    worker = std::move(impl->worker);
    impl->generation.fetch_add(1);
    impl->dropFifoLocked();
    impl->completed.clear();
    impl->running = false;
    impl->owner = nullptr;
    impl->disposed = true;
    impl->cv.notify_all();
  }
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id()) {
      // Disposed from its own callback: the worker ends when the callback returns; the
      // shared state lives until then.
      worker.detach();
    } else {
      worker.join();
    }
  }
  AudioLockGuard audio;
  impl->releaseOpenALLocked();
  return 0;
}

int32_t AudioQueue::addPropertyListener(AudioQueuePropertyID property, PropertyListener listener,
                                        int* token) {
  if (property != kAudioQueueProperty_IsRunning) return kAudioQueueErr_InvalidProperty;
  if (!listener) return kAudioQueueErr_InvalidParameter;
  std::lock_guard<std::mutex> lk(impl_->m);
  if (impl_->disposed.load()) return kAudioQueueErr_DisposalPending;
  const int id = impl_->nextToken++;
  impl_->listeners[id] = std::move(listener);
  if (token) *token = id;
  return 0;
}

int32_t AudioQueue::removePropertyListener(int token) {
  std::unique_lock<std::mutex> lk(impl_->m);
  if (!impl_->listeners.erase(token)) return kAudioQueueErr_InvalidParameter;
  // After removal the listener is not running anywhere (unless it removes itself).
  if (std::this_thread::get_id() != impl_->workerId)
    impl_->cv.wait(lk, [&] { return impl_->deliveringToken != token; });
  return 0;
}

int32_t AudioQueue::getIsRunning(uint32_t* running) const {
  if (!running) return kAudioQueueErr_InvalidParameter;
  std::lock_guard<std::mutex> lk(impl_->m);
  // A listener reads the value it is told about, not one that a later call has set since.
  const bool announcing = impl_->deliveringToken != 0 && std::this_thread::get_id() == impl_->workerId;
  *running = (announcing ? impl_->announcedRunning : impl_->running) ? 1 : 0;
  return 0;
}

int32_t AudioQueue::getCurrentTime(double* sampleTime) const {
  std::lock_guard<std::mutex> lk(impl_->m);
  if (!impl_->running) return kAudioQueueErr_InvalidRunState;
  if (sampleTime) *sampleTime = impl_->sampleTime + impl_->partialFrames;
  return 0;
}

int32_t AudioQueue::setVolume(float volume) {
  std::lock_guard<std::mutex> lk(impl_->m);
  impl_->volume = std::clamp(volume, 0.0f, 1.0f);
  impl_->cv.notify_all();
  return 0;
}

float AudioQueue::volume() const {
  std::lock_guard<std::mutex> lk(impl_->m);
  return impl_->volume;
}

AudioQueueSink AudioQueue::sink() const { return impl_->sink; }
const AudioStreamBasicDescription& AudioQueue::format() const { return impl_->format; }

size_t AudioQueue::queuedBufferCount() const {
  std::lock_guard<std::mutex> lk(impl_->m);
  return impl_->fifo.size();
}

bool AudioQueue::consumeBuffer() {
  std::unique_lock<std::mutex> lk(impl_->m);
  Impl& q = *impl_;
  if (q.sink != AudioQueueSink::Manual || !q.running || q.paused || q.fifo.empty()) return false;
  q.completeHeadLocked();
  const uint64_t ticket = q.callbacksIssued;
  q.cv.notify_all();
  if (std::this_thread::get_id() != q.workerId)
    q.cv.wait(lk, [&] { return q.callbacksDone >= ticket || q.disposed.load(); });
  return true;
}

}  // namespace host
