#include "KORVAUI/KORVA_UniversalUtilities.h"

#include "host/uikit/Application.h"

namespace KORVA_UniversalUtilities {
namespace {

struct ScreenFacts {
  long orientation = 0;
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
  return width > 0 && getScreenHeight() / width > 1.5f;
}

float getTallDisplayHeightDelta() { return 88.0f; }

void resetForTesting() { facts() = ScreenFacts(); }

}  // namespace KORVA_UniversalUtilities
