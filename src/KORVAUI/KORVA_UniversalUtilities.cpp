/*
 * Keeps one set of device facts for the process and answers from it. Idiom, scale and sides start
 * at values that mean not yet asked, -1 or 0, and the first getter that needs one fills it in. The
 * orientation is set from outside and decides which side of the bounds counts as the width.
 */
#include "KORVAUI/KORVA_UniversalUtilities.h"

#include "host/device/Device.h"
#include "host/uikit/Application.h"

namespace KORVA_UniversalUtilities {
namespace {

struct ScreenFacts {
  long idiom = -1;
  int retina = -1;
  long orientation = 1;  // upright until the device says otherwise
  float width = 0, height = 0;
};

ScreenFacts& facts() {
  static ScreenFacts f;
  return f;
}

}  // namespace

void setOrientation(long orientation) { facts().orientation = orientation; }
long getOrientation() { return facts().orientation; }
bool isPortrait() { return facts().orientation == 1 || facts().orientation == 2; }
bool isLandscape() { return facts().orientation == 3 || facts().orientation == 4; }

// setOrientation leaves the cached sides alone, so after a turn they stay as measured until this
// runs again. Bounds of 320 by 480 give width 320 in orientation 1 and 480 in orientation 3.
void updateScreenSize() {
  const host::uikit::Rect bounds = host::uikit::mainScreenBounds();
  facts().width = static_cast<float>(isPortrait() ? bounds.width : bounds.height);
  facts().height = static_cast<float>(isPortrait() ? bounds.height : bounds.width);
}

float getScreenWidth() {
  if (facts().width == 0) updateScreenSize();
  return facts().width;
}

float getScreenHeight() {
  if (facts().height == 0) updateScreenSize();
  return facts().height;
}

bool isTallDisplay() {
  const float width = getScreenWidth();
  // 480 / 320 is exactly 1.5 and not tall, 568 / 320 is 1.775 and tall; the width test avoids
  // dividing by zero.
  return width > 0 && getScreenHeight() / width > 1.5f;
}

float getTallDisplayHeightDelta() { return 88.0f; }

long getUserInterfaceIdiom() {
  if (facts().idiom < 0) facts().idiom = host::deviceIdiom() == host::DeviceIdiom::Tablet ? 1 : 0;
  return facts().idiom;
}
bool isDeviceIphone() { return getUserInterfaceIdiom() == 0; }
bool isDeviceIpad() { return getUserInterfaceIdiom() == 1; }

bool hasRetinaDisplay() {
  if (facts().retina < 0) facts().retina = host::uikit::mainScreenScale() == 2.0 ? 1 : 0;
  return facts().retina == 1;
}

float getDeviceScreenWidth() { return isDeviceIpad() ? 768.0f : 320.0f; }
float getDeviceScreenHeight() {
  if (isDeviceIpad()) return 1024.0f;
  return isTallDisplay() ? 568.0f : 480.0f;
}

void resetForTesting() { facts() = ScreenFacts(); }

}  // namespace KORVA_UniversalUtilities
