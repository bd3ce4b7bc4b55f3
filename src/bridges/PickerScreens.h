#pragma once
// The companions of the picker bridges: the host's picker screens presented modally over
// the key window's root view controller, and the delegates that hand the choice back to
// the bridge on the main thread.
#include <functional>
#include <memory>

#include "host/uikit/MediaPickers.h"

class PhotoPicker;
class MediaPicker;

class PhotoPickerImpl : public host::uikit::ImagePickerController, public host::uikit::ImagePickerDelegate {
 public:
  static std::shared_ptr<PhotoPickerImpl> initWithManager(PhotoPicker* manager);
  explicit PhotoPickerImpl(PhotoPicker* manager);
  // Presents the picker (status bar portrait, hidden) / takes it down (landscape right).
  void show();
  void hide();
  void imagePickerDidFinishPicking(host::uikit::ImagePickerController&,
                                   std::shared_ptr<host::cg::Image> original) override;
  void imagePickerDidCancel(host::uikit::ImagePickerController&) override;
  int shows = 0, hides = 0;

 private:
  PhotoPicker* m_manager;
};

class MediaPickerImpl : public host::uikit::MusicPickerDelegate {
 public:
  explicit MediaPickerImpl(MediaPicker* manager) : m_manager(manager) {}
  // A fresh music picker over the key window; the system player becomes the player.
  void show();
  void hide();
  void mediaPickerDidPickItems(host::uikit::MusicPickerController&,
                               const std::vector<host::uikit::MediaItem>& items) override;
  void mediaPickerDidCancel(host::uikit::MusicPickerController&) override;
  const std::shared_ptr<host::uikit::MusicPickerController>& opPicker() const { return picker_; }
  host::uikit::MusicPlayer* opPlayer() const { return player_; }
  int shows = 0, hides = 0;
  MediaPicker* manager() const { return m_manager; }

 private:
  MediaPicker* m_manager;
  std::shared_ptr<host::uikit::MusicPickerController> picker_;
  host::uikit::MusicPlayer* player_ = nullptr;
};

namespace pickerscreens {
// Presents the controller over the key window's root controller; false (logged) when
// there is no key window with a root controller.
bool present(const std::shared_ptr<host::uikit::ViewController>& controller);
void dismiss(const std::shared_ptr<host::uikit::ViewController>& controller);
// Runs fn on the main thread and waits for it. Called where the display switches screens,
// on the game's frame thread, the wait counts as off the frame: the main thread it waits
// for may be pausing the game.
void onMainWaiting(const std::function<void()>& fn);
}  // namespace pickerscreens
