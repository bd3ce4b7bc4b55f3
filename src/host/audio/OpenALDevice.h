#pragma once
// A small owner of one OpenAL device and its context. The program opens the default output
// device; unit tests open a loopback device that mixes only when asked, so what was played
// can be read back sample by sample.
//
// Also the two optional entry points that some OpenAL implementations offer: each is looked
// up only after its extension is reported, and both have a plain fallback.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

class OpenALDevice {
 public:
  ~OpenALDevice();
  OpenALDevice(const OpenALDevice&) = delete;
  OpenALDevice& operator=(const OpenALDevice&) = delete;

  // Opens the default output device and a context with the given attribute list (may be
  // empty; terminated here), and makes the context current. Null when either fails.
  static std::unique_ptr<OpenALDevice> openDefault(const std::vector<ALCint>& attributes = {});
  // Opens a loopback device rendering interleaved 16-bit samples at the rate, with 1 or 2
  // channels, and makes its context current. Null without the loopback extension.
  static std::unique_ptr<OpenALDevice> openLoopback(int frequency, int channels);

  ALCdevice* device() const { return device_; }
  ALCcontext* context() const { return context_; }
  bool isLoopback() const { return loopback_; }
  int channels() const { return channels_; }
  bool makeCurrent();

  // Loopback only: mixes the next frames (frames x channels samples). Empty on other devices.
  std::vector<int16_t> render(int frames);

 private:
  OpenALDevice() = default;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool loopback_ = false;
  int channels_ = 2;
  void* renderFn_ = nullptr;
};

// Sets the mixer's output rate through "alcMacOSXMixerOutputRate" when the running OpenAL
// offers it; answers false (nothing done) otherwise.
bool setMixerOutputRate(double hz);

// Hands the data to the buffer. With "alBufferDataStatic" the buffer uses the memory in
// place (it must outlive the buffer) and the answer is true; otherwise the data is copied
// with alBufferData and the answer is false. Needs a current context.
bool bufferDataStatic(ALuint buffer, ALenum format, const void* data, ALsizei size, ALsizei frequency);

// The OpenAL format for 8 or 16-bit mono or stereo PCM, or 0 for any other layout.
ALenum openALFormatFor(int channels, int bitsPerChannel);

}  // namespace host
