// The pickers shown from input scripts over the running game.
#include "bridges/MediaPicker.h"
#include "bridges/PhotoPicker.h"
#include "host/foundation/Log.h"
#include "platform/app/AppBridges.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Display.h"
#include "runtime/MIDlet.h"
#include "runtime/Runtime.h"

namespace appbridges {

// Shows the photo or music picker on the current MIDlet's display when an input script asks for
// it. The photo picker is made once here and shared with the other callers of scriptPhotoPicker(),
// while the music picker belongs to the engine. Each missing link on the way to a display or
// picker ends in a logged false.
PhotoPicker* scriptPhotoPicker() {
  static PhotoPicker* picker = new PhotoPicker();  // lives with the process, as the menu's would
  return picker;
}

bool showPicker(const std::string& which) {
  midp::Runtime* runtime = midp::Runtime::getRuntime();
  midp::MIDlet* midlet = runtime ? runtime->getCurrentMIDlet() : nullptr;
  midp::Display* display = midlet ? midp::Display::getDisplay(midlet) : nullptr;
  if (!display) {
    ZLOG_WARN("picker: no MIDlet display to show the %s picker on", which.c_str());
    return false;
  }
  if (which == "photo") {
    scriptPhotoPicker()->show(display);
    return true;
  }
  AppEngine* engine = AppEngine::getInstance();
  MediaPicker* music = engine ? engine->getMediaPicker() : nullptr;
  // An unknown name and a missing engine or music picker end here alike.
  if (which != "music" || !music) {
    ZLOG_WARN("picker: no %s picker", which.c_str());
    return false;
  }
  // Lack of support only warns: the script still gets its picker.
  if (!MediaPicker::isSupported()) ZLOG_WARN("picker: the device has no music player; shown for the script");
  music->show(display);
  return true;
}

}  // namespace appbridges
