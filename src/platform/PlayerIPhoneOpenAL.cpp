/*
 * Plays linear-PCM sounds through OpenAL: one object holds the samples and their OpenAL buffer,
 * and each player drives a source that plays that buffer. Realizing loads the samples and uploads
 * them, prefetching makes the source and attaches the buffer, and starting plays it. Duplicated
 * players share the sample object but have their own sources. All of them depend on one
 * process-wide device, whose generation number tells whether a stored buffer or source name still
 * belongs to the present context. When it doesn't, the player rebuilds both from the samples kept
 * in memory. The audio lock is taken again by nested calls on the same thread, so it has to be
 * re-entrant.
 */
#include "platform/PlayerIPhoneOpenAL.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/audio/AudioFile.h"
#include "host/audio/AudioSession.h"
#include "host/audio/OpenALDevice.h"

namespace {

// The process-wide device with its context, and a number that changes whenever a new one
// is opened: buffer and source names are only meaningful in the context that made them,
// and a new context may well sit at the address of the old one.
std::unique_ptr<host::OpenALDevice> gOpenALPlayerDevice;
uint64_t gOpenALPlayerGeneration = 0;

// This is the rate the device mixes at; each sound is uploaded with its own sample rate.
constexpr ALCint kOpenALMixRate = 22050;

// Needs at least two bytes per integer sample and four for a float. The 24-bit bytes 56 34 12
// (hex) give 0x1234, dropping the lowest byte. A float of 0.5 becomes 16384, and -1.0 becomes
// -32767.
int16_t toSample16(const uint8_t* p, uint32_t bytes, bool isFloat) {
  if (isFloat) {
    float f;
    std::memcpy(&f, p, sizeof f);
    if (!(f == f)) f = 0;  // NaN
    f = std::clamp(f, -1.0f, 1.0f);
    return static_cast<int16_t>(std::lround(f * 32767.0f));
  }
  // Little-endian signed integers: the top two bytes are the 16-bit sample.
  return static_cast<int16_t>(static_cast<uint16_t>(p[bytes - 2]) | (static_cast<uint16_t>(p[bytes - 1]) << 8));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// SoundBufferOpenAL

SoundBufferOpenAL::SoundBufferOpenAL(std::unique_ptr<host::AudioFile> file) : file_(std::move(file)) {
  if (!file_) return;
  const host::AudioStreamBasicDescription& f = file_->dataFormat();
  sampleRate_ = f.mSampleRate;
  fileBytesPerFrame_ = f.mBytesPerFrame;
  fileBitsPerChannel_ = f.mBitsPerChannel;
  channels_ = f.mChannelsPerFrame;
  floatSamples_ = (f.mFormatFlags & host::kAudioFormatFlagIsFloat) != 0;
  byteCount_ = file_->audioDataByteCount();
  // Wider and float samples are described as 16-bit here because load() converts them to that
  // before the upload.
  if (canPlay(*file_)) alFormat_ = host::openALFormatFor(static_cast<int>(channels_), fileBitsPerChannel_ == 8 ? 8 : 16);
}

// The frame size must match tightly packed samples: 16-bit stereo needs 2 x 2 = 4 bytes. A 24-bit
// stereo file padded to 8 bytes per frame is refused, since load() steps through the data by 3
// bytes per sample.
bool SoundBufferOpenAL::canPlay(const host::AudioFile& file) {
  const host::AudioStreamBasicDescription& f = file.dataFormat();
  if (f.mFormatID != host::kAudioFormatLinearPCM) return false;
  if (f.mChannelsPerFrame != 1 && f.mChannelsPerFrame != 2) return false;
  if (f.mFormatFlags & host::kAudioFormatFlagIsBigEndian) return false;
  const bool isFloat = (f.mFormatFlags & host::kAudioFormatFlagIsFloat) != 0;
  const uint32_t bits = f.mBitsPerChannel;
  const bool bitsOk = isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  return bitsOk && f.mBytesPerFrame == f.mChannelsPerFrame * (bits / 8) && f.mSampleRate >= 1;
}

SoundBufferOpenAL::~SoundBufferOpenAL() {
  host::AudioLockGuard lock;
  releaseBuffer();  // OpenAL may read the data until its buffer is gone
  data_.clear();
  file_.reset();
  mimeType_.reset();
}

// Reads the whole file once. The loaded flag is set even if little or nothing came, so later calls
// neither read again nor replace data that OpenAL may be using.
void SoundBufferOpenAL::load() {
  if (loaded_) return;
  const uint64_t announced = file_ ? file_->audioDataByteCount() : 0;
  std::vector<uint8_t> raw(static_cast<size_t>(announced));
  uint64_t got = 0;
  while (got < announced) {
    // Caps each request at 1 GiB so that the count fits in 32 bits; short reads are continued from
    // where they ended.
    const uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(announced - got, 1u << 30));
    const int64_t n = readData(got, ask, raw.data() + got);
    if (n <= 0) break;  // the file holds less than it announced: keep what came
    got += static_cast<uint64_t>(n);
  }
  // Drops a partial last frame: with 4-byte frames, 1002 bytes are cut to 1000.
  if (fileBytesPerFrame_ > 0) got -= got % fileBytesPerFrame_;
  raw.resize(static_cast<size_t>(got));

  if (isPlayable() && (fileBitsPerChannel_ > 16 || floatSamples_)) {
    const uint32_t bytes = fileBitsPerChannel_ / 8;
    // 600 bytes of 24-bit audio are 200 samples and become 400 bytes of output.
    const size_t samples = raw.size() / bytes;
    data_.resize(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
      const int16_t s = toSample16(raw.data() + i * bytes, bytes, floatSamples_);
      std::memcpy(data_.data() + i * 2, &s, 2);
    }
  } else {
    data_ = std::move(raw);
  }
  // From here on the count is that of the converted data, which is the size prepare() uploads, and
  // no longer that of the file.
  byteCount_ = data_.size();
  loaded_ = true;
  mimeType_ = new midp::String("audio/x-wav");
}

int64_t SoundBufferOpenAL::readData(uint64_t offset, uint32_t count, uint8_t* out) {
  return file_ ? file_->readBytes(static_cast<int64_t>(offset), count, out) : -1;
}

// Uploads the samples unless a buffer name is already held, so a stale name must be released
// first. A failure leaves the name at 0, and the next call tries again without rereading the file.
void SoundBufferOpenAL::prepare() {
  if (alBuffer_ != 0) return;
  host::AudioLockGuard lock;
  load();
  if (!isPlayable()) return;
  // Clears an error left by an earlier call, which would otherwise be taken for a failure of the
  // buffer creation below.
  alGetError();
  ALuint name = 0;
  alGenBuffers(1, &name);
  if (alGetError() != AL_NO_ERROR || name == 0) return;
  // The data is used in place, so data_ must stay unchanged and allocated until the buffer is
  // deleted.
  host::bufferDataStatic(name, alFormat_, data_.data(), static_cast<ALsizei>(byteCount_),
                         static_cast<ALsizei>(sampleRate_));
  alBuffer_ = name;
  bufferGeneration_ = gOpenALPlayerGeneration;
}

// A buffer made in generation 1 is stale once a device is opened as generation 2. Without a buffer
// there is nothing to be stale.
bool SoundBufferOpenAL::isStale() const { return alBuffer_ != 0 && bufferGeneration_ != gOpenALPlayerGeneration; }

void SoundBufferOpenAL::releaseBuffer() {
  if (alBuffer_ == 0) return;
  host::AudioLockGuard lock;
  // A buffer of a context that is gone went with it; only a live one is deleted.
  if (!isStale() && PlayerIPhoneOpenAL::hasContext()) {
    ALuint name = alBuffer_;
    alDeleteBuffers(1, &name);
  }
  alBuffer_ = 0;
}

// ---------------------------------------------------------------------------------------
// PlayerIPhoneOpenAL

PlayerIPhoneOpenAL::PlayerIPhoneOpenAL(std::unique_ptr<host::AudioFile> file)
    : PlayerIPhoneOpenAL(new SoundBufferOpenAL(std::move(file))) {}

// Notes the present context without opening a device; that waits until checkContext() runs.
PlayerIPhoneOpenAL::PlayerIPhoneOpenAL(SoundBufferOpenAL* shared) : buffer_(shared) {
  host::AudioLockGuard lock;
  context_ = getCurrentContext();
  generation_ = gOpenALPlayerGeneration;
}

PlayerIPhoneOpenAL::~PlayerIPhoneOpenAL() { close(); }

PlayerIPhoneOpenAL* PlayerIPhoneOpenAL::create(std::unique_ptr<host::AudioFile> file) {
  if (!file || !SoundBufferOpenAL::canPlay(*file)) return nullptr;
  return new PlayerIPhoneOpenAL(std::move(file));
}

midp::Class* PlayerIPhoneOpenAL::getClass() {
  return new midp::NamedClass("javax.microedition.media.iphone.PlayerIPhoneOpenAL");
}

midp::Control* PlayerIPhoneOpenAL::getControl(midp::String* name) {
  midp::ReferenceCountedPointer<midp::String> held(name);
  if (!name) return nullptr;
  if (name->equals("PitchControl")) return static_cast<midp::PitchControl*>(this);
  if (name->equals("PositionControl")) return static_cast<midp::PositionControl*>(this);
  if (name->equals("VolumeControl")) return static_cast<midp::VolumeControl*>(this);
  return nullptr;
}

// Notices a sound that has played to its end, as nothing here calls back when a source finishes.
// An endlessly looping source does not reach AL_STOPPED by itself.
void PlayerIPhoneOpenAL::update(bool) {
  if (state_ != STARTED || liveSource() == 0) return;
  ALint st = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &st);
  if (st == AL_STOPPED) stop();
}

midp::Player* PlayerIPhoneOpenAL::duplicate() {
  if (!buffer_) return nullptr;
  return new PlayerIPhoneOpenAL(buffer_.get());
}

// The source goes before the buffer reference, because OpenAL refuses to delete a buffer that is
// still attached to a source. Without buffer_, later calls to realize, prefetch and start do
// nothing.
void PlayerIPhoneOpenAL::close() {
  host::AudioLockGuard lock;
  if (source_ != 0) {
    if (generation_ == gOpenALPlayerGeneration && hasContext()) {
      ALuint name = source_;
      alDeleteSources(1, &name);
    }
    source_ = 0;
  }
  buffer_.reset();
}

// Opens the device if there is none and, if the context has changed, brings a realized, prefetched
// or started player back in the new one. A started player comes back no further than prefetched,
// so the caller has to play it again.
void PlayerIPhoneOpenAL::checkContext() {
  host::AudioLockGuard lock;
  bool changed = false;
  if (state_ != CLOSED) {
    initAudio();
    void* current = getCurrentContext();
    if (current != context_ || generation_ != gOpenALPlayerGeneration) {
      // Recorded before the rebuild: realize() and prefetch() call back into this method, and must
      // then find nothing changed or they would recurse without end.
      context_ = current;
      generation_ = gOpenALPlayerGeneration;
      changed = true;
    }
  }
  if (!changed) return;
  // The source and buffer belonged to a context that is gone.
  const int32_t was = state_;
  if (was != STARTED && was != PREFETCHED && was != REALIZED) return;
  // Another player sharing this buffer may already have uploaded it to the new context; such a
  // buffer is kept.
  if (buffer_ && buffer_->isStale()) buffer_->releaseBuffer();
  // The old name is forgotten without a delete call, as the new context may have given the same
  // number to another source.
  source_ = 0;
  state_ = UNREALIZED;
  realize();
  if (was != REALIZED) prefetch();
}

void PlayerIPhoneOpenAL::realize() {
  if (state_ != UNREALIZED || !buffer_) return;
  if (!buffer_->hasBuffer() || buffer_->isStale()) {
    host::AudioLockGuard lock;
    checkContext();
    if (buffer_->isStale()) buffer_->releaseBuffer();
    buffer_->prepare();
  }
  setContentType(buffer_->getMimeType());
  state_ = REALIZED;
}

void PlayerIPhoneOpenAL::prefetch() {
  Player::prefetch();
  if (state_ != REALIZED || !buffer_) return;
  host::AudioLockGuard lock;
  checkContext();
  if (source_ == 0 && hasContext()) {
    alGetError();
    ALuint name = 0;
    alGenSources(1, &name);
    if (alGetError() == AL_NO_ERROR) source_ = name;
  }
  if (source_ != 0) {
    // Looping, gain and reference distance return to these values at each prefetch, while position
    // and velocity are restored from the player's own copies.
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    alSourcef(source_, AL_GAIN, 1.0f);
    alSourcef(source_, AL_REFERENCE_DISTANCE, 5.0f);
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_->getBuffer()));
    applyPositionAndVelocity();
  }
  state_ = PREFETCHED;
}

void PlayerIPhoneOpenAL::start() {
  if (!buffer_) return;  // closed: the sound is gone
  host::AudioLockGuard lock;
  // Comes before the source is examined, so that the state and name queried below belong to the
  // present context.
  checkContext();
  Player::start();
  if (state_ == STARTED && source_ != 0) {
    ALint st = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &st);
    // A sound already playing goes on undisturbed; one that has ended is rewound and played from
    // its beginning.
    if (st == AL_PLAYING) return;
    alSourceRewind(source_);
  }
  if (source_ != 0) {
    alGetError();
    alSourcePlay(source_);
    if (alGetError() == AL_INVALID_OPERATION) {
      std::printf("AL_INVALID_OPERATION: NON-FATAL - There is no current context.\n");
      std::fflush(stdout);
    }
    applyPositionAndVelocity();
  }
  state_ = STARTED;
}

void PlayerIPhoneOpenAL::stop() {
  host::AudioLockGuard lock;
  if (state_ == STARTED && source_ != 0) {
    checkContext();
    if (source_ != 0) {
      alSourceStop(source_);
      alSourceRewind(source_);
      // Detaching has to follow the stop, since OpenAL rejects a buffer change on a playing
      // source. It also lets the shared buffer be deleted later; prefetch() attaches it again.
      alSourcei(source_, AL_BUFFER, 0);
    }
  }
  Player::stop();
}

// A negative count loops without end; other counts, 3 as well as 1, play the sound once.
void PlayerIPhoneOpenAL::setLoopCount(int32_t count) {
  if (liveSource() != 0) alSourcei(source_, AL_LOOPING, count < 0 ? AL_TRUE : AL_FALSE);
}

void PlayerIPhoneOpenAL::setPitch(float factor) {
  if (liveSource() != 0) alSourcef(source_, AL_PITCH, factor);
}

float PlayerIPhoneOpenAL::getPitch() {
  if (liveSource() == 0) return 1.0f;
  ALfloat f = 1.0f;
  alGetSourcef(source_, AL_PITCH, &f);
  return f;
}

// The values are kept even without a live source, and reach OpenAL when prefetch() or start()
// applies them.
void PlayerIPhoneOpenAL::setPosition(float x, float y, float z) {
  position_[0] = x;
  position_[1] = y;
  position_[2] = z;
  if (liveSource() != 0) alSourcefv(source_, AL_POSITION, position_);
}

void PlayerIPhoneOpenAL::setVelocity(float x, float y, float z) {
  velocity_[0] = x;
  velocity_[1] = y;
  velocity_[2] = z;
  if (liveSource() != 0) alSourcefv(source_, AL_VELOCITY, velocity_);
}

void PlayerIPhoneOpenAL::setReferenceDistance(float distance) {
  if (liveSource() != 0) alSourcef(source_, AL_REFERENCE_DISTANCE, distance);
}

void PlayerIPhoneOpenAL::setRolloffFactor(float factor) {
  if (liveSource() != 0) alSourcef(source_, AL_ROLLOFF_FACTOR, factor);
}

// Level 29 becomes a gain of 0.29. Without a live source the level is not remembered.
void PlayerIPhoneOpenAL::setLevel(int32_t level) {
  if (liveSource() != 0) alSourcef(source_, AL_GAIN, static_cast<float>(level) * 0.01f);
}

int32_t PlayerIPhoneOpenAL::getLevel() {
  if (liveSource() == 0) return 0;
  ALfloat gain = 0;
  alGetSourcef(source_, AL_GAIN, &gain);
  // Nearest, so that a level reads back as set (0.29f x 100 is just below 29).
  return static_cast<int32_t>(std::lround(gain * 100.0f));
}

uint32_t PlayerIPhoneOpenAL::liveSource() const {
  // A source of a context that has been closed is gone; its name may now be another's.
  return generation_ == gOpenALPlayerGeneration ? source_ : 0;
}

void PlayerIPhoneOpenAL::applyPositionAndVelocity() {
  if (source_ == 0) return;
  alSourcefv(source_, AL_POSITION, position_);
  alSourcefv(source_, AL_VELOCITY, velocity_);
}

void PlayerIPhoneOpenAL::initAudio() {
  host::AudioLockGuard lock;
  if (gOpenALPlayerDevice) return;
  gOpenALPlayerDevice = host::OpenALDevice::openDefault({ALC_FREQUENCY, kOpenALMixRate, 0});
  if (!gOpenALPlayerDevice) return;  // every later check tries again
  // Marks the names held by existing players and buffers as stale; each player finds out at its
  // next checkContext().
  ++gOpenALPlayerGeneration;
  host::setMixerOutputRate(static_cast<double>(kOpenALMixRate));
}

void PlayerIPhoneOpenAL::shutdownAudio() {
  host::AudioLockGuard lock;
  // The global is emptied before the device is destroyed, so hasContext() already answers false
  // during the teardown.
  std::unique_ptr<host::OpenALDevice> device = std::move(gOpenALPlayerDevice);
  device.reset();
}

// Replaces the device, destroying the old one first. Passing null leaves no device, and the next
// initAudio() opens the default one.
void PlayerIPhoneOpenAL::useDevice(std::unique_ptr<host::OpenALDevice> device) {
  host::AudioLockGuard lock;
  gOpenALPlayerDevice.reset();
  gOpenALPlayerDevice = std::move(device);
  if (gOpenALPlayerDevice) {
    ++gOpenALPlayerGeneration;
    gOpenALPlayerDevice->makeCurrent();
  }
}

host::OpenALDevice* PlayerIPhoneOpenAL::getDevice() { return gOpenALPlayerDevice.get(); }

bool PlayerIPhoneOpenAL::hasContext() { return gOpenALPlayerDevice && gOpenALPlayerDevice->context(); }

// Answers the context of the player device, without asking OpenAL which context is current.
void* PlayerIPhoneOpenAL::getCurrentContext() {
  return gOpenALPlayerDevice ? gOpenALPlayerDevice->context() : nullptr;
}

// Listener settings are not stored here: without a context they are dropped, and a new context
// does not receive earlier ones.
void PlayerIPhoneOpenAL::setListenerPosition(float x, float y, float z) {
  host::AudioLockGuard lock;
  if (hasContext()) alListener3f(AL_POSITION, x, y, z);
}

void PlayerIPhoneOpenAL::setListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
  host::AudioLockGuard lock;
  if (!hasContext()) return;
  // OpenAL expects the forward vector first and then the up vector, in one array of six.
  const ALfloat v[6] = {atX, atY, atZ, upX, upY, upZ};
  alListenerfv(AL_ORIENTATION, v);
}

void PlayerIPhoneOpenAL::setListenerVelocity(float x, float y, float z) {
  host::AudioLockGuard lock;
  if (hasContext()) alListener3f(AL_VELOCITY, x, y, z);
}
