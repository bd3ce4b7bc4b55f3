#pragma once
// Stream descriptions the audio tests play.
#include "host/audio/AudioQueue.h"

namespace pcmformats {

// Signed 16-bit packed mono PCM at the given rate.
inline host::AudioStreamBasicDescription mono16(double rate) {
  host::AudioStreamBasicDescription f;
  f.mSampleRate = rate;
  f.mFormatID = host::kAudioFormatLinearPCM;
  f.mFormatFlags = host::kAudioFormatFlagIsSignedInteger | host::kAudioFormatFlagIsPacked;
  f.mBytesPerPacket = f.mBytesPerFrame = 2;
  f.mFramesPerPacket = 1;
  f.mChannelsPerFrame = 1;
  f.mBitsPerChannel = 16;
  return f;
}

}  // namespace pcmformats
