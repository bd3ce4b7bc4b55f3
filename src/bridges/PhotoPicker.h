#pragma once
// The bridge to the device's photo library picker. While it is shown it is the Display's
// current screen, so the game's canvas neither paints nor takes input; the player's pick
// or cancel finishes it, which brings the previous screen back. The picked picture is kept
// as a runtime image until the caller takes and clears it. Follows the bridge frame of the
// store bridge: a self-referenced Displayable with a main-thread companion.
#include <memory>

#include "runtime/Displayable.h"
#include "runtime/Image.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {
class Display;
}

class PhotoPickerImpl;

class PhotoPicker : public midp::Displayable {
 public:
  PhotoPicker();
  ~PhotoPicker() override;
  PhotoPicker(const PhotoPicker&) = delete;
  PhotoPicker& operator=(const PhotoPicker&) = delete;
  midp::Class* getClass() override;

  // Keeps the Display's current screen and becomes current.
  void show(midp::Display* display);
  // The previous screen comes back on the kept Display.
  void finish();
  // The last picture chosen, or null.
  midp::Image* getImage() const { return image.get(); }
  void clearImage() { image = nullptr; }
  void showNotify() override;
  void hideNotify() override;

  // The companion's side (main thread): the picture chosen, or null for a cancel or a pick
  // without a picture.
  void setPickedImage(midp::Image* picked) { image = picked; }
  PhotoPickerImpl& companionForTesting() const { return *companion; }

 private:
  std::shared_ptr<PhotoPickerImpl> companion;
  midp::Display* display = nullptr;
  midp::ReferenceCountedPointer<midp::Displayable> previous;
  midp::ReferenceCountedPointer<midp::Image> image;
};
