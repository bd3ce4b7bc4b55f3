#pragma once
// The player for short uncompressed sounds: the whole sound is read into memory once and
// handed to OpenAL; each player owns one OpenAL source, and players made by duplicate()
// share one loaded sound so the same sound can play several times at once.
//
// The class also holds the process-wide OpenAL device and context, with the operations
// that open, check and close them and that place the listener.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Player.h"
#include "runtime/RefCounted.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace host {
class AudioFile;
class OpenALDevice;
}  // namespace host

// One loaded sound, shared by reference between the players that play it. Samples wider
// than 16 bits and float samples are converted to 16-bit when loaded.
class SoundBufferOpenAL : public midp::RefCounted {
 public:
  explicit SoundBufferOpenAL(std::unique_ptr<host::AudioFile> file);
  ~SoundBufferOpenAL() override;
  SoundBufferOpenAL(const SoundBufferOpenAL&) = delete;
  SoundBufferOpenAL& operator=(const SoundBufferOpenAL&) = delete;

  // Whether the file's data is linear PCM of 1 or 2 channels in 8, 16, 24 or 32-bit
  // integers or 32-bit floats, which this buffer can play.
  static bool canPlay(const host::AudioFile& file);
  bool isPlayable() const { return alFormat_ != 0; }

  bool isLoaded() const { return loaded_; }
  bool hasBuffer() const { return alBuffer_ != 0; }
  uint32_t getBuffer() const { return alBuffer_; }
  int32_t getFormat() const { return alFormat_; }
  // Bytes of 8 or 16-bit data held (after loading: what the file really delivered).
  uint64_t getByteCount() const { return byteCount_; }
  midp::String* getMimeType() const { return mimeType_.get(); }

  // Reads the audio data into memory once; a file that delivers fewer bytes than it
  // announced keeps the whole frames it delivered.
  void load();
  // Loads and hands the data to a new OpenAL buffer (once).
  void prepare();
  void releaseBuffer();
  // Whether the buffer was made in a context that has since been closed.
  bool isStale() const;

 protected:
  // Reads audio data bytes from the file: the bytes read, 0 at the end, -1 on failure.
  virtual int64_t readData(uint64_t offset, uint32_t count, uint8_t* out);

 private:
  std::unique_ptr<host::AudioFile> file_;
  std::vector<uint8_t> data_;
  bool loaded_ = false;
  double sampleRate_ = 0;
  uint32_t fileBytesPerFrame_ = 0;
  uint32_t fileBitsPerChannel_ = 0;
  uint32_t channels_ = 0;
  bool floatSamples_ = false;
  uint64_t byteCount_ = 0;
  int32_t alFormat_ = 0;
  uint32_t alBuffer_ = 0;
  uint64_t bufferGeneration_ = 0;
  midp::ReferenceCountedPointer<midp::String> mimeType_;
};

class PlayerIPhoneOpenAL : public midp::Player,
                           public midp::PitchControl,
                           public midp::PositionControl,
                           public midp::VolumeControl {
 public:
  // A player on a new sound for the file (which it owns from now on).
  explicit PlayerIPhoneOpenAL(std::unique_ptr<host::AudioFile> file);
  // A player sharing the loaded sound.
  explicit PlayerIPhoneOpenAL(SoundBufferOpenAL* shared);
  ~PlayerIPhoneOpenAL() override;

  // A player for the file, or null when the file's samples cannot be played.
  static PlayerIPhoneOpenAL* create(std::unique_ptr<host::AudioFile> file);

  midp::Class* getClass() override;
  midp::Control* getControl(midp::String* name) override;
  bool isExclusive() override { return false; }
  void update(bool exclusiveActive) override;
  midp::Player* duplicate() override;
  void close() override;
  int64_t getDuration() override { return 0; }
  int64_t getMediaTime() override { return 0; }
  void prefetch() override;
  void realize() override;
  void setLoopCount(int32_t count) override;
  int64_t setMediaTime(int64_t) override { return 0; }
  void start() override;
  void stop() override;

  void setPitch(float factor) override;
  float getPitch() override;
  void setPosition(float x, float y, float z) override;
  void setVelocity(float x, float y, float z) override;
  void setReferenceDistance(float distance) override;
  void setRolloffFactor(float factor) override;
  void setLevel(int32_t level) override;
  int32_t getLevel() override;

  SoundBufferOpenAL* getSound() const { return buffer_.get(); }
  uint32_t getSource() const { return source_; }

  // The process-wide device and context.
  static void initAudio();
  static void shutdownAudio();
  static bool hasContext();
  // The context of the process-wide device (an ALCcontext), null while none is open.
  static void* getCurrentContext();
  // Installs an already opened device (a loopback device in tests) in place of the current
  // one, which is closed. Null closes the current one, like shutdownAudio.
  static void useDevice(std::unique_ptr<host::OpenALDevice> device);
  static host::OpenALDevice* getDevice();
  static void setListenerPosition(float x, float y, float z);
  static void setListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
  static void setListenerVelocity(float x, float y, float z);

 private:
  // Reopens the audio when it was closed and rebuilds what belonged to an old context.
  void checkContext();
  void applyPositionAndVelocity();
  // The source when it belongs to the current context, else 0.
  uint32_t liveSource() const;

  midp::ReferenceCountedPointer<SoundBufferOpenAL> buffer_;
  uint32_t source_ = 0;
  void* context_ = nullptr;
  uint64_t generation_ = 0;
  float position_[3] = {0, 0, 0};
  float velocity_[3] = {0, 0, 0};
};
