#pragma once
// The bridge to the device's music library picker. While it is shown it is the Display's
// current screen, so the game's canvas neither paints nor takes input; the player's pick
// or cancel finishes it, which brings the previous screen back and lifts the picker's
// share of the audio suspension. The music the player picks keeps playing on the system
// player. Follows the bridge frame of the store bridge: a self-referenced Displayable
// with a main-thread companion.
#include "runtime/Displayable.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {
class Display;
}

class MediaPickerImpl;  // bridges/PickerScreens.h

class MediaPicker : public midp::Displayable {
 public:
  MediaPicker();
  ~MediaPicker() override;
  MediaPicker(const MediaPicker&) = delete;
  MediaPicker& operator=(const MediaPicker&) = delete;
  midp::Class* getClass() override;

  // Whether the platform has a music player: the device setting "musicPlayer", absent by
  // default.
  static bool isSupported();
  // Sets that device setting.
  static void setSupportedForTesting(bool on);

  // Keeps the Display's current screen and becomes current (null display: shown alone).
  void show(midp::Display* display = nullptr);
  // Only while shown: the previous screen comes back and media event 4 reaches the runtime.
  void finish();
  // The shown flag (the application reads it as the player's music playing).
  bool isPlaying() const { return shown; }
  void showNotify() override;
  void hideNotify() override;
  MediaPickerImpl& companionForTesting() const { return *companion; }

 private:
  MediaPickerImpl* companion = nullptr;
  midp::Display* display = nullptr;
  midp::ReferenceCountedPointer<midp::Displayable> previous;
  bool shown = false;
};
