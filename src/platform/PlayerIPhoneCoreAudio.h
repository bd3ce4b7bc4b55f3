#pragma once
// The streamed music player: every audio file that is not a linear-PCM WAVE file (the
// game's music tracks). The file streams through an output audio queue with three buffers
// of about half a second each, refilled on the queue's own thread; the player loops by
// rewinding the file, offers a volume control, and pauses itself while a movie plays.
//
// Threads: the game thread drives the player, the manager's poll (main thread) pauses and
// resumes it, and the queue's thread refills buffers and sees the queue stop running. The
// state, loop count, read position and pause flag are atomics; every event goes to the
// listeners on the main run loop, in the order the player raised it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "host/audio/AudioQueue.h"
#include "platform/Player.h"

namespace host {
class AudioFile;
}  // namespace host

class PlayerIPhoneCoreAudio : public midp::Player, public midp::VolumeControl {
 public:
  static constexpr int kNumBuffers = 3;
  // Upper bound of one queue buffer.
  static constexpr uint32_t kMaxBufferBytes = 0x20000;

  // A player on the open file, which it owns from now on.
  explicit PlayerIPhoneCoreAudio(std::unique_ptr<host::AudioFile> file);
  ~PlayerIPhoneCoreAudio() override;

  midp::Class* getClass() override;
  midp::Control* getControl(midp::String* name) override;
  bool isExclusive() override { return false; }
  // Pauses the queue while an exclusive player is started, resumes it afterwards.
  void update(bool exclusiveActive) override;
  midp::Player* duplicate() override { return nullptr; }
  void close() override;
  int64_t getDuration() override;
  // -1 while the queue is not running.
  int64_t getMediaTime() override;
  void prefetch() override;
  void realize() override;
  int64_t setMediaTime(int64_t microseconds) override;
  void start() override;
  void stop() override;

  void setLevel(int32_t level) override;
  int32_t getLevel() override;

  // Fills the buffers, primes and starts the queue; blocks the caller about 100 ms.
  virtual void startPlayback();

  // Where new music queues send their sound (OpenAL in the program; tests choose).
  static void setQueueSink(host::AudioQueueSink sink);
  static host::AudioQueueSink queueSink();

  host::AudioQueue* getQueue() const { return queue_.get(); }
  uint32_t getPacketsToRead() const { return packetsToRead_; }
  int64_t getCurrentPacket() const { return currentPacket_.load(); }
  bool isPaused() const { return paused_.load(); }

 private:
  // Reads the next packets into the buffer and enqueues it; rewinds for the loop count;
  // at the end of the media (from the callback) reports it and lets the queue play out.
  void fillBuffer(host::AudioQueue& queue, host::AudioQueueBufferRef buffer, bool fromCallback);
  void onBufferDone(host::AudioQueue& queue, host::AudioQueueBufferRef buffer);
  void onRunningChanged(host::AudioQueue& queue);
  int bufferIndex(host::AudioQueueBufferRef buffer) const;
  // Closes the queue, then the file; "closed" only when the player is not being destroyed.
  // May drop the last reference (the listener's) as its final step.
  void closeQueue(bool postEvents);

  std::unique_ptr<host::AudioFile> file_;
  std::unique_ptr<host::AudioQueue> queue_;
  host::AudioQueueBufferRef buffers_[kNumBuffers] = {};
  std::atomic<bool> inQueue_[kNumBuffers] = {};
  std::atomic<int64_t> currentPacket_{0};
  uint32_t packetsToRead_ = 0;
  double sampleRate_ = 44100.0;
  uint32_t framesPerPacket_ = 1;
  float secondsPerFrame_ = 1.0f / 44100.0f;
  int64_t duration_ = -1;
  std::atomic<bool> paused_{false};
  // Set when the end of the media was reported; buffers still coming back then do nothing.
  std::atomic<bool> ending_{false};
  // Runs the player ended itself whose end the running-state listener has yet to hear.
  std::atomic<int32_t> ownStops_{0};
  std::atomic<int32_t> mediaTimeOffset_{0};
  std::atomic<int32_t> level_{100};
  int listenerToken_ = 0;
  bool listenerHeld_ = false;
};
