#pragma once
// The runtime's platform peer, reached through its process-wide singleton. This part
// carries the platform services every subsystem may call: opening a link through the
// online layer and the device's vendor identifier.
#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/Runtime.h"

// Longer and shorter side of the screen in points: 480 and 320 until the application
// delegate's start-up sets them from the screen.
extern int32_t ScreenLongSide;
extern int32_t ScreenShortSide;

namespace midp {

class EAGLView;
class String;
class Timer;

// The runtime on this platform: device model, memory, audio-session policy and timers on
// the main run loop (RuntimeIPhonePeer.cpp); the instance installs itself as the Runtime.
class RuntimeIPhone : public Runtime {
 public:
  // Made on first use and never destroyed.
  static RuntimeIPhone* getInstance();

  Class* getClass() override;

  // Hands a link (UTF-8 text, typically from web content) to the online layer's link
  // handler. The text is data only: it is logged with control characters escaped and
  // never given to a shell. Null or invalid UTF-8 is logged and dropped.
  static void openURL(const char* utf8);
  // The device's vendor identifier as a new String: 36 characters, upper-case
  // hexadecimal digits in groups of 8-4-4-4-12.
  static String* getVendorIdentifier();

  // The text as it appears in the log: bytes below 0x20 and 0x7F as \xNN.
  static std::string escapeForLog(const char* text);

  // --- Runtime platform peer (RuntimeIPhonePeer.cpp)
  int64_t freeMemory() override;
  int64_t totalMemory() override;
  // 3 sets audio-suspend bit 32 (the music picker has the audio), 4 clears it.
  void onMediaEvent(int32_t code) override;
  // Asks the audio session and remembers the answer. Under the audio lock, as is
  // setAudioSessionActive: the frame thread (options screen) and the main thread's
  // suspend and resume both reach the session.
  bool isOtherAudioPlaying() override;
  // Category solo ambient (solo) or ambient, preferred rate 22050 Hz, session active.
  void setAudioSessionActive(bool solo) override;
  // Called each frame: a change of other audio playing since the last call re-runs a full
  // deactivate and activate.
  void checkOtherAudio() override;
  void scheduleOnce(Timer* timer, int32_t delay) override;
  void schedule(Timer* timer, int32_t delay, int32_t period) override;
  void scheduleAtFixedRate(Timer* timer, int32_t delay, int32_t period) override;
  int32_t getPlatformType() override { return platformType_; }

  int32_t getPlatformCapabilities() const { return capabilities_; }
  // The last answer of isOtherAudioPlaying, without asking (read by the frame thread).
  bool getOtherAudioPlaying() const { return otherAudioPlaying_.load(); }
  bool isAudioSuspended() const { return audioSuspended_; }
  // The remote-notification device token (empty until the system gave one).
  const std::string& getPushToken() const { return pushToken_; }
  void storePushToken(const std::string& token) { pushToken_ = token; }
  static void setLaunchedFromNotification(bool launched);
  static bool wasLaunchedFromNotification();
  // Parks the audio session and the OpenAL context (once), and brings them back.
  void suspendAudio();
  void resumeAudio();
  // Tests start again from the state of a fresh process: mask 1, nothing suspended.
  static void resetAudioStateForTesting();

 protected:
  RuntimeIPhone();

 private:
  bool audioSuspended_ = false;
  std::atomic<bool> otherAudioPlaying_{true};
  void* savedAudioContext_ = nullptr;  // the OpenAL context parked while audio is suspended
  std::string pushToken_;
  int32_t platformType_ = 0;
  int32_t capabilities_ = 0;
};

// The audio-suspend mask: each source of suspension sets and clears its own bit (1 start-up,
// 2 inactive, 4 background, 8 interruption, 32 music picker); audio is suspended while any
// bit is set and resumed when the last one clears.
void SetAudioSuspendBit(uint32_t bit);
void ClearAudioSuspendBit(uint32_t bit);
uint32_t GetAudioSuspendMask();
// The GL view that the application delegate made at start-up (the text entry adds its
// field to it).
void SetEAGLView(EAGLView* view);
EAGLView* GetEAGLView();

}  // namespace midp
