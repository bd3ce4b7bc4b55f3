#pragma once
// Output audio queues: the client allocates buffers from the queue, fills them and enqueues
// them; the queue plays them in order on its own worker thread and hands each one back
// through the output callback, on that thread, once it has played. Linear PCM only.
//
// Where the sound goes (the sink):
// - OpenAL: a streaming source on the current OpenAL context (a queue made while no
//   context is current, or whose context went away, is paced by the clock instead);
// - Clock: nothing is heard; each buffer lasts its duration on host::clock();
// - Manual: a buffer has played when a test calls consumeBuffer.
//
// Calls answer 0 or one of the kAudioQueueErr_ codes. The IsRunning property changes when
// start begins a run and when stop ends it (at once, or after the queued buffers have played
// out); its listeners are called on the worker thread. pause keeps the queue running.
#include <cstdint>
#include <functional>
#include <memory>

#include "host/audio/AudioFile.h"

namespace host {

using AudioQueuePropertyID = uint32_t;
constexpr AudioQueuePropertyID kAudioQueueProperty_IsRunning = fourCC("aqrn");

constexpr int32_t kAudioQueueErr_InvalidBuffer = -66687;
constexpr int32_t kAudioQueueErr_BufferEmpty = -66686;
constexpr int32_t kAudioQueueErr_DisposalPending = -66685;
constexpr int32_t kAudioQueueErr_InvalidProperty = -66684;
constexpr int32_t kAudioQueueErr_InvalidParameter = -66682;
constexpr int32_t kAudioQueueErr_BufferInQueue = -66679;
constexpr int32_t kAudioQueueErr_InvalidRunState = -66678;

struct AudioQueueBuffer {
  uint32_t mAudioDataBytesCapacity = 0;
  void* mAudioData = nullptr;
  uint32_t mAudioDataByteSize = 0;
  void* mUserData = nullptr;
  uint32_t mPacketDescriptionCapacity = 0;
  AudioStreamPacketDescription* mPacketDescriptions = nullptr;
  uint32_t mPacketDescriptionCount = 0;
};
using AudioQueueBufferRef = AudioQueueBuffer*;

enum class AudioQueueSink { OpenAL, Clock, Manual };

class AudioQueue {
 public:
  using OutputCallback = std::function<void(AudioQueue& queue, AudioQueueBufferRef buffer)>;
  using PropertyListener = std::function<void(AudioQueue& queue, AudioQueuePropertyID property)>;

  // A new output queue for the format; its worker thread starts at once. Null, with the
  // reason in *status, for a format that is not linear PCM (or, for OpenAL, not unsigned
  // 8-bit or signed 16-bit, mono or stereo).
  static std::unique_ptr<AudioQueue> newOutput(const AudioStreamBasicDescription& format,
                                               OutputCallback callback,
                                               AudioQueueSink sink = AudioQueueSink::OpenAL,
                                               int32_t* status = nullptr);
  // Disposes of the queue at once.
  ~AudioQueue();
  AudioQueue(const AudioQueue&) = delete;
  AudioQueue& operator=(const AudioQueue&) = delete;

  int32_t allocateBuffer(uint32_t capacity, AudioQueueBufferRef* out);
  int32_t allocateBufferWithPacketDescriptions(uint32_t capacity, uint32_t descriptions,
                                               AudioQueueBufferRef* out);
  // A buffer still in the queue cannot be freed (kAudioQueueErr_BufferInQueue).
  int32_t freeBuffer(AudioQueueBufferRef buffer);
  // Appends the buffer (its mAudioDataByteSize bytes) to the queue.
  int32_t enqueueBuffer(AudioQueueBufferRef buffer);

  // Readies the queued buffers; answers in *prepared the frames queued, at most frames.
  int32_t prime(uint32_t frames, uint32_t* prepared = nullptr);
  // Begins a run (IsRunning becomes 1, time starts at 0) or resumes a paused one.
  int32_t start();
  int32_t pause();
  // immediate: drops every queued buffer without calling back and ends the run now.
  // Otherwise the queued buffers play out (with their callbacks) and then the run ends.
  int32_t stop(bool immediate);
  // Marks the queued data as complete; with linear PCM there is nothing held back to drain.
  int32_t flush();
  // Stops at once, ends the worker and frees every buffer. Safe from the queue's own
  // callbacks (the worker then ends after the callback returns).
  int32_t dispose();

  // Only kAudioQueueProperty_IsRunning can be listened to. *token identifies the listener.
  // Removal waits for a call of that listener in progress, so a listener must not wait for
  // a lock that its remover holds.
  int32_t addPropertyListener(AudioQueuePropertyID property, PropertyListener listener, int* token = nullptr);
  int32_t removePropertyListener(int token);
  // From a running-state listener: the value being announced (changes are announced in
  // order, one call per change, even when a later start or stop has already happened).
  int32_t getIsRunning(uint32_t* running) const;

  // Frames played in this run; kAudioQueueErr_InvalidRunState while not running.
  int32_t getCurrentTime(double* sampleTime) const;

  // Volume parameter, 0 to 1 (values outside are clamped).
  int32_t setVolume(float volume);
  float volume() const;

  AudioQueueSink sink() const;
  const AudioStreamBasicDescription& format() const;
  size_t queuedBufferCount() const;

  // Manual sink: the buffer at the head of the queue has played. Returns after its output
  // callback has run; false when the queue is not playing (not running, paused) or empty.
  bool consumeBuffer();

  struct Impl;

 private:
  explicit AudioQueue(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace host
