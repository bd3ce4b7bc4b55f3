/*
 * Plays a synthesized tone through an OpenAL device opened for loopback, where the mixer runs only
 * as far as render() asks, so sound and silence can be judged from the peak of the returned
 * samples. A buffer is filled, attached to a source, and each change of play state is followed by
 * a render. The al calls act on the current context, so the device has to be opened first. Further
 * tests cover optional entry points, the default device and the choice of buffer format.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "host/audio/OpenALDevice.h"
#include "soundgen/SoundGen.h"

namespace {

// The mixer dithers its 16-bit output: silence is within a couple of steps of 0.
constexpr int kSilence = 2;

int peak(const std::vector<int16_t>& samples) {
  int p = 0;
  // Widening to int first lets -32768 become 32768, which 16 bits cannot hold.
  for (int16_t s : samples) p = std::max(p, std::abs(static_cast<int>(s)));
  return p;
}

std::vector<int16_t> tone16(int frames, int rate) {
  soundgen::Tone tone;
  tone.frames = frames;
  tone.rate = rate;
  std::vector<int16_t> out;
  for (float v : soundgen::toneSamples(tone)) out.push_back(static_cast<int16_t>(std::lround(v * 32767)));
  return out;
}

TEST(OpenALDeviceTest, LoopbackRendersASoundWhilePlayingAndSilenceAfterStop) {
  auto device = host::OpenALDevice::openLoopback(22050, 1);
  ASSERT_TRUE(device) << "OpenAL without ALC_SOFT_loopback";
  const std::vector<int16_t> pcm = tone16(22050, 22050);  // one second
  ALuint buffer = 0, source = 0;
  alGenBuffers(1, &buffer);
  // With the static buffer extension OpenAL reads the samples in place instead of copying them, so
  // pcm must stay alive and unchanged until the buffer is deleted.
  const bool inPlace = host::bufferDataStatic(buffer, AL_FORMAT_MONO16, pcm.data(),
                                              static_cast<ALsizei>(pcm.size() * 2), 22050);
  EXPECT_EQ(inPlace, alIsExtensionPresent("AL_EXT_STATIC_BUFFER") == AL_TRUE);
  ALint size = 0;
  alGetBufferi(buffer, AL_SIZE, &size);
  EXPECT_EQ(size, static_cast<ALint>(pcm.size() * 2));
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));

  EXPECT_LE(peak(device->render(2205)), kSilence) << "nothing plays yet";
  alSourcePlay(source);
  EXPECT_GT(peak(device->render(2205)), 4000);
  alSourceStop(source);
  device->render(512);  // the mixer may fade out over a few samples
  EXPECT_LE(peak(device->render(4410)), kSilence);

  // Played to its end, the source stops by itself and the output falls silent.
  alSourcef(source, AL_GAIN, 0.5f);
  // A stopped source starts again from its beginning, so all 22050 frames lie ahead: 11025 are
  // rendered first, then 11025 + 1024 more run past the end. The gain of 0.5 is why the threshold
  // drops from 4000 to 2000.
  alSourcePlay(source);
  EXPECT_GT(peak(device->render(22050 / 2)), 2000);
  device->render(22050 / 2 + 1024);
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_STOPPED);
  EXPECT_LE(peak(device->render(2205)), kSilence);

  // The source goes first: deleting a buffer still attached to a source is an error, which the
  // last check would catch.
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST(OpenALDeviceTest, OptionalEntryPointsFallBackWhenAbsent) {
  auto device = host::OpenALDevice::openLoopback(22050, 2);
  ASSERT_TRUE(device);
  EXPECT_EQ(host::setMixerOutputRate(22050.0),
            alcIsExtensionPresent(device->device(), "ALC_EXT_MAC_OSX") == ALC_TRUE);
  // The count is in samples, not frames: 16 frames of 2 channels give 32.
  EXPECT_TRUE(device->render(16).size() == 32);
}

TEST(OpenALDeviceTest, DefaultDeviceOpensOnTheNullDriver) {
  const char* drivers = std::getenv("ALSOFT_DRIVERS");
  if (!drivers || std::string(drivers) != "null") GTEST_SKIP() << "needs ALSOFT_DRIVERS=null";
  auto device = host::OpenALDevice::openDefault({ALC_FREQUENCY, 22050});
  ASSERT_TRUE(device);
  EXPECT_EQ(alcGetCurrentContext(), device->context());
  EXPECT_TRUE(device->render(16).empty()) << "only loopback devices render on demand";
  device.reset();
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

TEST(OpenALDeviceTest, FormatsForEightAndSixteenBitMonoAndStereoOnly) {
  EXPECT_EQ(host::openALFormatFor(1, 8), AL_FORMAT_MONO8);
  EXPECT_EQ(host::openALFormatFor(1, 16), AL_FORMAT_MONO16);
  EXPECT_EQ(host::openALFormatFor(2, 8), AL_FORMAT_STEREO8);
  EXPECT_EQ(host::openALFormatFor(2, 16), AL_FORMAT_STEREO16);
  // Zero stands for a layout without a format: here 24 or 32 bits, or six channels.
  EXPECT_EQ(host::openALFormatFor(1, 24), 0);
  EXPECT_EQ(host::openALFormatFor(2, 32), 0);
  EXPECT_EQ(host::openALFormatFor(6, 16), 0);
}

}  // namespace
