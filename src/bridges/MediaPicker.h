#pragma once
// The bridge to the device's music library picker. The music the player picks there plays
// instead of the game's music; while it plays the game keeps its own music suspended.
class MediaPicker {
 public:
  MediaPicker() = default;
  virtual ~MediaPicker() = default;
  MediaPicker(const MediaPicker&) = delete;
  MediaPicker& operator=(const MediaPicker&) = delete;

  // Whether the platform has a music-library picker; the host layer offers none (tests
  // may pose as a device that has one).
  static bool isSupported() { return supported; }
  static void setSupportedForTesting(bool on) { supported = on; }

  // The picker opens; its music counts as playing until finish.
  void show() { shown = true; }
  void finish() { shown = false; }
  bool isPlaying() const { return shown; }

 private:
  bool shown = false;
  static inline bool supported = false;
};
