#pragma once
// Device and screen facts the overlay and the store share: the interface orientation the
// overlay last set, the screen's sides in that orientation (measured once, cached) and
// whether the display is a tall phone's.
namespace KORVA_UniversalUtilities {

void setOrientation(long orientation);
long getOrientation();
// 1 and 2 are the portrait orientations, 3 and 4 the landscape ones.
bool isPortrait();
bool isLandscape();
// Measured from the main screen's bounds on first use: width and height as the bounds
// give them in portrait, swapped in any other orientation.
float getScreenWidth();
float getScreenHeight();
void updateScreenSize();
// The height is more than one and a half times the width.
bool isTallDisplay();
// The extra height of a tall phone display over the older one.
float getTallDisplayHeightDelta();

// The device idiom (0 phone, 1 tablet), asked once and cached.
long getUserInterfaceIdiom();
bool isDeviceIphone();
bool isDeviceIpad();
// The main screen's scale is exactly 2 (asked once).
bool hasRetinaDisplay();
// The device's nominal screen in points: 768 x 1024 on a tablet, else 320 wide and 568
// high on a tall display, 480 otherwise.
float getDeviceScreenWidth();
float getDeviceScreenHeight();

void resetForTesting();

}  // namespace KORVA_UniversalUtilities
