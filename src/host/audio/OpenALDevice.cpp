/*
 * Opens, uses and closes an OpenAL device with its context, either the default output or a
 * loopback device. Each factory fills a new object step by step and returns null on failure,
 * leaving the destructor to release whatever was already opened. Calls into OpenAL are made under
 * the process's audio lock, because the current context is shared by the whole process. The two
 * extension functions act on whichever context is current, not on a given OpenALDevice.
 */
#include "host/audio/OpenALDevice.h"

#include <AL/alext.h>

#include <cstring>

#include "host/audio/AudioSession.h"
#include "host/foundation/Log.h"

namespace host {
namespace {

using MixerOutputRateFn = ALvoid (*)(const ALdouble);
using BufferDataStaticFn = ALvoid (*)(const ALint, ALenum, const ALvoid*, ALsizei, ALsizei);

// Entry points of optional extensions, looked up only when the extension is reported.
void* openALExtensionEntry(const char* extension, bool contextExtension, const char* name) {
  // A context extension is asked of the device behind the current context, or of the null device
  // when no context is current. The other kind cannot be queried without a current context, so it
  // gives null then.
  if (contextExtension) {
    ALCdevice* device = nullptr;
    if (ALCcontext* ctx = alcGetCurrentContext()) device = alcGetContextsDevice(ctx);
    if (!alcIsExtensionPresent(device, extension)) return nullptr;
    if (void* fn = alcGetProcAddress(device, name)) return fn;
    return alGetProcAddress(name);
  }
  if (!alcGetCurrentContext() || !alIsExtensionPresent(extension)) return nullptr;
  return alGetProcAddress(name);
}

}  // namespace

OpenALDevice::~OpenALDevice() {
  AudioLockGuard lock;
  if (context_) {
    // Order matters: the context stops being current before it is destroyed, and the device is
    // closed only after its context is gone. If another context is current, it stays so.
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
  }
  if (device_) alcCloseDevice(device_);
}

std::unique_ptr<OpenALDevice> OpenALDevice::openDefault(const std::vector<ALCint>& attributes) {
  AudioLockGuard lock;
  // Without an output the players ask again at every sound: the failure is told once, and
  // again only after a device has opened in between.
  static bool failureTold = false;
  std::unique_ptr<OpenALDevice> out(new OpenALDevice());
  out->device_ = alcOpenDevice(nullptr);
  if (!out->device_) {
    if (!failureTold) ZLOG_WARN("audio: the default OpenAL device did not open; sounds stay silent");
    failureTold = true;
    return nullptr;
  }
  std::vector<ALCint> attrs = attributes;
  // OpenAL finds the end of the list by a zero, so an empty list is passed as {0} and
  // {ALC_FREQUENCY, 44100} gains a third element, 0.
  if (attrs.empty() || attrs.back() != 0) attrs.push_back(0);
  out->context_ = alcCreateContext(out->device_, attrs.data());
  if (!out->context_ || !alcMakeContextCurrent(out->context_)) {
    if (!failureTold)
      ZLOG_WARN("audio: no OpenAL context on the default device (error 0x%x); sounds stay silent",
                alcGetError(out->device_));
    failureTold = true;
    return nullptr;
  }
  failureTold = false;
  return out;
}

std::unique_ptr<OpenALDevice> OpenALDevice::openLoopback(int frequency, int channels) {
  AudioLockGuard lock;
  // The extension and its functions are looked up on the null device because they are needed
  // before any device exists. Unsupported rates and channel counts are refused before anything is
  // opened.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || frequency <= 0 ||
      (channels != 1 && channels != 2))
    return nullptr;
  auto openFn =
      reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto renderFn = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
  if (!openFn || !renderFn) return nullptr;
  std::unique_ptr<OpenALDevice> out(new OpenALDevice());
  out->device_ = openFn(nullptr);
  if (!out->device_) return nullptr;
  out->loopback_ = true;
  out->channels_ = channels;
  out->renderFn_ = renderFn;
  // ALC_SHORT_SOFT has to match the int16_t vector that render() passes; a wider sample type would
  // make the mixer write past its end.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_SHORT_SOFT,
                          ALC_FREQUENCY,
                          frequency,
                          0};
  out->context_ = alcCreateContext(out->device_, attrs);
  if (!out->context_ || !alcMakeContextCurrent(out->context_)) {
    ZLOG_WARN("audio: no OpenAL loopback context (error 0x%x)", alcGetError(out->device_));
    return nullptr;
  }
  return out;
}

bool OpenALDevice::makeCurrent() {
  AudioLockGuard lock;
  return context_ && alcMakeContextCurrent(context_);
}

std::vector<int16_t> OpenALDevice::render(int frames) {
  if (!loopback_ || frames <= 0) return {};
  // The vector counts samples while the mixer call below counts frames: 512 stereo frames need
  // 1024 elements.
  std::vector<int16_t> out(static_cast<size_t>(frames) * static_cast<size_t>(channels_));
  AudioLockGuard lock;
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderFn_)(device_, out.data(), frames);
  return out;
}

bool setMixerOutputRate(double hz) {
  AudioLockGuard lock;
  auto fn = reinterpret_cast<MixerOutputRateFn>(
      openALExtensionEntry("ALC_EXT_MAC_OSX", true, "alcMacOSXMixerOutputRate"));
  if (!fn) return false;
  fn(hz);
  return true;
}

bool bufferDataStatic(ALuint buffer, ALenum format, const void* data, ALsizei size, ALsizei frequency) {
  AudioLockGuard lock;
  auto fn = reinterpret_cast<BufferDataStaticFn>(
      openALExtensionEntry("AL_EXT_STATIC_BUFFER", false, "alBufferDataStatic"));
  // With the extension the caller must keep the data alive; the returned flag tells it which of
  // the two cases applies.
  if (fn) {
    fn(static_cast<ALint>(buffer), format, data, size, frequency);
    return true;
  }
  alBufferData(buffer, format, data, size, frequency);
  return false;
}

ALenum openALFormatFor(int channels, int bitsPerChannel) {
  if (channels == 1 && bitsPerChannel == 8) return AL_FORMAT_MONO8;
  if (channels == 1 && bitsPerChannel == 16) return AL_FORMAT_MONO16;
  if (channels == 2 && bitsPerChannel == 8) return AL_FORMAT_STEREO8;
  if (channels == 2 && bitsPerChannel == 16) return AL_FORMAT_STEREO16;
  // Zero is no buffer format, so callers should check for it before uploading data.
  return 0;
}

}  // namespace host
