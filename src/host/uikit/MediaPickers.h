#pragma once
// The device's photo library picker, music library picker and music player, in place of
// the platform's: the photos are the picture files in the home's "Pictures" folder and the
// songs the sound files in its "Music" folder, both in name order. The pickers are view
// controllers presented modally over the key window and drawn as plain panels: a title
// bar with Cancel, then the photos as a grid of thumbnails or the songs as rows. A tap,
// a test or a script line (`pickPresented`, `cancelPresented`) picks or cancels.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/graphics2d/Image.h"
#include "host/uikit/View.h"

namespace host::uikit {

struct MediaItem {
  std::string title;  // the file name without its extension
  std::string path;
};

// The system music player: its queue and whether it plays. Picked music keeps playing
// after the picker closes.
class MusicPlayer {
 public:
  static MusicPlayer& systemPlayer();
  void setQueue(std::vector<MediaItem> items);
  const std::vector<MediaItem>& queue() const { return queue_; }
  // Plays from the queue's first item; an empty queue plays nothing.
  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  int nowPlayingIndex() const { return playing_ ? 0 : -1; }

 private:
  std::vector<MediaItem> queue_;
  bool playing_ = false;
};

class MediaPickerBase : public ViewController {
 public:
  // The choice by index into the listed items; false (nothing happens) out of range or
  // when the item cannot be read.
  virtual bool pick(size_t index) = 0;
  virtual void cancel() = 0;
  virtual size_t itemCount() const = 0;
  void viewWillAppear(bool animated) override;

 protected:
  // The panel: title bar with Cancel and one button per item, laid out by `layoutItems`.
  void buildPanel(const std::string& title);
  virtual std::shared_ptr<View> makeItemView(size_t index, Rect frame) = 0;
  virtual bool grid() const = 0;

 private:
  std::string titleText_;
};

class ImagePickerController;

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  // The original picture, or null when the pick held none.
  virtual void imagePickerDidFinishPicking(ImagePickerController& picker,
                                           std::shared_ptr<cg::Image> original) = 0;
  virtual void imagePickerDidCancel(ImagePickerController& picker) = 0;
};

class ImagePickerController : public MediaPickerBase {
 public:
  ImagePickerController();  // lists "<home>/Pictures"
  // Lists the folder again and lays the panel out anew when it next appears.
  void reloadPhotos();
  void setDelegate(ImagePickerDelegate* delegate) { delegate_ = delegate; }  // not owned
  const std::vector<std::string>& photos() const { return photos_; }
  bool pick(size_t index) override;
  void cancel() override;
  size_t itemCount() const override { return photos_.size(); }
  uint32_t supportedInterfaceOrientations() const override { return 1u << 3; }

 protected:
  std::shared_ptr<View> makeItemView(size_t index, Rect frame) override;
  bool grid() const override { return true; }

 private:
  std::vector<std::string> photos_;
  ImagePickerDelegate* delegate_ = nullptr;
};

class MusicPickerController;

class MusicPickerDelegate {
 public:
  virtual ~MusicPickerDelegate() = default;
  virtual void mediaPickerDidPickItems(MusicPickerController& picker,
                                       const std::vector<MediaItem>& items) = 0;
  virtual void mediaPickerDidCancel(MusicPickerController& picker) = 0;
};

class MusicPickerController : public MediaPickerBase {
 public:
  MusicPickerController();                                                   // lists "<home>/Music"
  void setDelegate(MusicPickerDelegate* delegate) { delegate_ = delegate; }  // not owned
  const std::vector<MediaItem>& songs() const { return songs_; }
  bool pick(size_t index) override;
  // Several songs at once (multiple selection); false when any index is out of range.
  bool pickItems(const std::vector<size_t>& indexes);
  void cancel() override;
  size_t itemCount() const override { return songs_.size(); }

 protected:
  std::shared_ptr<View> makeItemView(size_t index, Rect frame) override;
  bool grid() const override { return false; }

 private:
  std::vector<MediaItem> songs_;
  MusicPickerDelegate* delegate_ = nullptr;
};

// The picker presented now, for scripts and tests: picks the item or cancels. False when
// no picker is presented (or the index is refused).
bool pickPresented(size_t index);
bool cancelPresented();

}  // namespace host::uikit
