/*
 * Puts the host's picker controllers on screen and carries their outcome back. The bridges call
 * show() and hide() through onMainWaiting(); the delegate callbacks store or play the choice first
 * and then call the bridge's finish(), which restores the earlier screen. The photo companion is
 * itself the controller and its own delegate, while the media companion builds a new controller
 * for each show().
 */
#include "bridges/PickerScreens.h"

#include "bridges/MediaPicker.h"
#include "bridges/PhotoPicker.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/uikit/Application.h"
#include "render/ImageIPhone.h"
#include "runtime/Thread.h"

namespace pickerscreens {

bool present(const std::shared_ptr<host::uikit::ViewController>& controller) {
  host::uikit::Application* app = host::uikit::Application::shared();
  host::uikit::Window* window = app ? app->keyWindow() : nullptr;
  // Any missing link, from the application through the key window to its root controller, ends as
  // null and is handled by the one check below.
  host::uikit::ViewController* root = window ? window->rootViewController().get() : nullptr;
  if (!root) {
    ZLOG_WARN("picker: no key window with a root view controller to present over");
    return false;
  }
  return root->presentViewController(controller, true);
}

void dismiss(const std::shared_ptr<host::uikit::ViewController>& controller) {
  // A controller that is null or was never presented is left alone, so hide() is harmless after a
  // failed present().
  if (controller && controller->presentingViewController()) controller->dismissViewController(true);
}

void onMainWaiting(const std::function<void()>& fn) {
  // Must stay alive across the blocking call below; its scope marks the wait.
  midp::MainThreadWaitScope offFrame;
  host::RunLoop::main().performOnMain(fn, true);
}

}  // namespace pickerscreens

std::shared_ptr<PhotoPickerImpl> PhotoPickerImpl::initWithManager(PhotoPicker* manager) {
  // Shared ownership has to exist before show() or hide(), since both call shared_from_this().
  auto impl = std::make_shared<PhotoPickerImpl>(manager);
  impl->setDelegate(impl.get());  // its own delegate
  return impl;
}

PhotoPickerImpl::PhotoPickerImpl(PhotoPicker* manager) : m_manager(manager) {}

void PhotoPickerImpl::show() {
  ++shows;
  host::uikit::Application* app = host::uikit::Application::shared();
  if (app) {
    app->setStatusBarOrientation(1, true);
    app->setStatusBarHidden(true);
  }
  reloadPhotos();  // a fresh listing each time the picker comes up
  pickerscreens::present(std::static_pointer_cast<host::uikit::ViewController>(shared_from_this()));
}

void PhotoPickerImpl::hide() {
  ++hides;
  pickerscreens::dismiss(std::static_pointer_cast<host::uikit::ViewController>(shared_from_this()));
  if (host::uikit::Application* app = host::uikit::Application::shared()) {
    app->setStatusBarHidden(true);
    app->setStatusBarOrientation(3, true);
  }
}

void PhotoPickerImpl::imagePickerDidFinishPicking(host::uikit::ImagePickerController&,
                                                  std::shared_ptr<host::cg::Image> original) {
  if (original) {
    ZLOG_INFO("photo picker: picked a %d x %d picture", original->width(), original->height());
    // The local pointer holds the new image until the bridge has taken its own reference.
    midp::ReferenceCountedPointer<midp::Image> copy(new midp::ImageIPhone(*original));
    m_manager->setPickedImage(copy.get());
  } else {
    // Clears a picture left from an earlier pick, so the caller doesn't take it for this one.
    m_manager->setPickedImage(nullptr);
  }
  // Comes after the picture is stored, so getImage() is already right when the previous screen
  // returns.
  m_manager->finish();
}

void PhotoPickerImpl::imagePickerDidCancel(host::uikit::ImagePickerController&) {
  m_manager->setPickedImage(nullptr);
  m_manager->finish();
}

void MediaPickerImpl::show() {
  ++shows;
  picker_ = std::make_shared<host::uikit::MusicPickerController>();
  picker_->setDelegate(this);
  player_ = &host::uikit::MusicPlayer::systemPlayer();
  pickerscreens::present(picker_);
}

void MediaPickerImpl::hide() {
  ++hides;
  pickerscreens::dismiss(picker_);
  picker_.reset();
}

void MediaPickerImpl::mediaPickerDidPickItems(host::uikit::MusicPickerController&,
                                              const std::vector<host::uikit::MediaItem>& items) {
  // Null until the first show(), in which case the pick only finishes the bridge.
  if (player_) {
    player_->setQueue(items);
    player_->play();
  }
  m_manager->finish();
}

void MediaPickerImpl::mediaPickerDidCancel(host::uikit::MusicPickerController&) { m_manager->finish(); }
