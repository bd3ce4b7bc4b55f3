/*
 * Runs the same screen switch for photos, but the companion is shared and leaves the chosen
 * picture in the bridge before it calls finish().
 */
#include "bridges/PhotoPicker.h"

#include "bridges/PickerScreens.h"
#include "runtime/Display.h"

PhotoPicker::PhotoPicker() {
  addRef();  // the Display's references never free the picker; its owner deletes it
  companion = PhotoPickerImpl::initWithManager(this);
}

PhotoPicker::~PhotoPicker() { companion.reset(); }

midp::Class* PhotoPicker::getClass() { return new midp::NamedClass("PhotoPicker"); }

void PhotoPicker::show(midp::Display* on) {
  display = on;
  previous = on ? on->getCurrent() : nullptr;
  if (on) on->setCurrent(this);
}

void PhotoPicker::finish() {
  // A repeated call finds previous already null and switches nothing.
  if (display && previous) display->setCurrent(previous.get());
  previous = nullptr;
}

void PhotoPicker::showNotify() {
  // The copied pointer keeps the companion alive until the main thread has run the call.
  std::shared_ptr<PhotoPickerImpl> impl = companion;
  pickerscreens::onMainWaiting([impl] { impl->show(); });
}

void PhotoPicker::hideNotify() {
  std::shared_ptr<PhotoPickerImpl> impl = companion;
  pickerscreens::onMainWaiting([impl] { impl->hide(); });
}
