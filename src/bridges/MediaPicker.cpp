/*
 * Switches the Display to the picker and back again. show() stores the current screen and makes
 * the picker current; the notify methods pass each switch to the companion on the main thread and
 * wait for it; a pick or cancel there ends in finish().
 */
#include "bridges/MediaPicker.h"

#include "bridges/PickerScreens.h"
#include "host/device/Device.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/Display.h"

MediaPicker::MediaPicker() {
  addRef();  // the Display's references never free the picker; its owner deletes it
  companion = new MediaPickerImpl(this);
}

MediaPicker::~MediaPicker() {
  delete companion;
  companion = nullptr;
}

bool MediaPicker::isSupported() { return host::deviceConfig().musicPlayer; }

void MediaPicker::setSupportedForTesting(bool on) {
  host::DeviceConfig config = host::deviceConfig();
  config.musicPlayer = on;
  host::setDeviceConfig(config);
}

midp::Class* MediaPicker::getClass() { return new midp::NamedClass("MediaPicker"); }

void MediaPicker::show(midp::Display* on) {
  display = on;
  previous = on ? on->getCurrent() : nullptr;
  // Set with a null display too, so finish() still runs and sends its event.
  shown = true;
  if (on) on->setCurrent(this);
}

void MediaPicker::finish() {
  // A second finish() stops here, so one show() yields at most one media event 4.
  if (!shown) return;
  if (display && previous) display->setCurrent(previous.get());
  previous = nullptr;
  shown = false;
  midp::RuntimeIPhone::getInstance()->onMediaEvent(4);
}

void MediaPicker::showNotify() {
  MediaPickerImpl* impl = companion;
  pickerscreens::onMainWaiting([impl] { impl->show(); });
}

void MediaPicker::hideNotify() {
  MediaPickerImpl* impl = companion;
  pickerscreens::onMainWaiting([impl] { impl->hide(); });
}
