// The runtime platform peer: device model, memory, audio-session policy and timers.
#include <AL/alc.h>

#include <atomic>
#include <memory>

#include "host/audio/AudioSession.h"
#include "host/device/Device.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "platform/CocoaTimer.h"
#include "platform/RuntimeIPhone.h"
#include "platform/UIDeviceHardware.h"

namespace midp {
namespace {

// Audio-suspend mask: bit 1 until start-up has set up the audio session.
std::atomic<uint32_t> gAudioSuspendMask{1};
// checkOtherAudio's memory of the last state.
std::atomic<bool> gOtherAudioFirstCheck{true};
std::atomic<bool> gOtherAudioLastState{false};
std::atomic<bool> gLaunchedFromNotification{false};
std::atomic<EAGLView*> gEAGLView{nullptr};

}  // namespace

RuntimeIPhone::RuntimeIPhone()
    : platformType_(UIDeviceHardware::platformType()),
      capabilities_(UIDeviceHardware::platformCapabilities()) {
  setRuntime(this);
}

int64_t RuntimeIPhone::freeMemory() { return static_cast<int64_t>(host::userMemory()); }

int64_t RuntimeIPhone::totalMemory() { return static_cast<int64_t>(host::physicalMemory()); }

void RuntimeIPhone::onMediaEvent(int32_t code) {
  if (code == 3) SetAudioSuspendBit(32);
  if (code == 4) ClearAudioSuspendBit(32);
}

bool RuntimeIPhone::isOtherAudioPlaying() {
  host::AudioLockGuard lock;
  const bool playing = host::AudioSession::shared().isOtherAudioPlaying();
  otherAudioPlaying_.store(playing);
  return playing;
}

void RuntimeIPhone::setAudioSessionActive(bool solo) {
  host::AudioLockGuard lock;
  host::AudioSession& session = host::AudioSession::shared();
  if (!session.setCategory(solo ? host::AudioCategory::SoloAmbient : host::AudioCategory::Ambient))
    ZLOG_ERROR("ERROR SETTING AUDIO CATEGORY!");
  if (!session.setPreferredSampleRate(22050)) ZLOG_ERROR("ERROR SETTING AUDIO SAMPLE RATE!");
  if (!session.setActive(true)) ZLOG_ERROR("ERROR SETTING AUDIO SESSION ACTIVE!");
  if (solo) otherAudioPlaying_.store(false);
}

void RuntimeIPhone::checkOtherAudio() {
  bool playing;
  {
    // The main thread's suspend and resume write the same state under this lock.
    host::AudioLockGuard lock;
    playing = isOtherAudioPlaying();
  }
  if (gOtherAudioFirstCheck.exchange(false)) gOtherAudioLastState.store(playing);
  if (playing == gOtherAudioLastState.load()) return;
  gOtherAudioLastState.store(playing);
  // The session and the lifecycle's audio calls are the main thread's: a frame loop on a
  // thread of its own has the restart done there.
  host::RunLoop& main = host::RunLoop::main();
  if (main.isMainThread()) {
    suspendAudio();
    resumeAudio();
  } else {
    main.performOnMain([this] {
      suspendAudio();
      resumeAudio();
    });
  }
}

void RuntimeIPhone::suspendAudio() {
  host::AudioLockGuard lock;
  if (audioSuspended_) return;
  audioSuspended_ = true;
  savedAudioContext_ = alcGetCurrentContext();
  alcMakeContextCurrent(nullptr);
  if (!host::AudioSession::shared().setActive(false)) ZLOG_ERROR("ERROR SETTING AUDIO SESSION INACTIVE!");
  notifyAudioEvent(1);
}

void RuntimeIPhone::resumeAudio() {
  host::AudioLockGuard lock;
  if (!audioSuspended_) return;
  audioSuspended_ = false;
  isOtherAudioPlaying();
  setAudioSessionActive(false);
  if (savedAudioContext_) alcMakeContextCurrent(static_cast<ALCcontext*>(savedAudioContext_));
  notifyAudioEvent(2);
}

void RuntimeIPhone::scheduleOnce(Timer* timer, int32_t delay) {
  addTimer(timer);
  std::make_shared<CocoaTimer>()->scheduleOnce(timer, delay);
}

void RuntimeIPhone::schedule(Timer* timer, int32_t delay, int32_t period) {
  addTimer(timer);
  std::make_shared<CocoaTimer>()->schedule(timer, delay, period);
}

void RuntimeIPhone::scheduleAtFixedRate(Timer* timer, int32_t delay, int32_t period) {
  schedule(timer, delay, period);
}

void RuntimeIPhone::setLaunchedFromNotification(bool launched) { gLaunchedFromNotification.store(launched); }

bool RuntimeIPhone::wasLaunchedFromNotification() { return gLaunchedFromNotification.load(); }

void RuntimeIPhone::resetAudioStateForTesting() {
  gAudioSuspendMask.store(1);
  gOtherAudioFirstCheck.store(true);
  gOtherAudioLastState.store(false);
  RuntimeIPhone* r = getInstance();
  r->audioSuspended_ = false;
  r->savedAudioContext_ = nullptr;
  r->otherAudioPlaying_.store(true);
}

void SetAudioSuspendBit(uint32_t bit) {
  if (bit == 0) return;
  // Suspends whenever audio runs once start-up is over (bit 1 clear), not only when the mask
  // is empty: becoming active forces audio back on while an interruption whose end never
  // came still holds bit 8, and a later resign or background must still silence it.
  const uint32_t mask = gAudioSuspendMask.load();
  if (mask == 0 || (mask & 1u) == 0) RuntimeIPhone::getInstance()->suspendAudio();
  gAudioSuspendMask.fetch_or(bit);
}

void ClearAudioSuspendBit(uint32_t bit) {
  if (bit == 0) return;
  uint32_t mask = gAudioSuspendMask.load();
  if (mask == 0) return;
  mask &= ~bit;
  gAudioSuspendMask.store(mask);
  if (mask == 0) RuntimeIPhone::getInstance()->resumeAudio();
}

uint32_t GetAudioSuspendMask() { return gAudioSuspendMask.load(); }

void SetEAGLView(EAGLView* view) { gEAGLView.store(view); }

EAGLView* GetEAGLView() { return gEAGLView.load(); }

}  // namespace midp
