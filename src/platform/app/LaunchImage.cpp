// The launch image: the picture shown behind the GL view, chosen by screen size, scale,
// system major version and how the device is held.
#include <cstdio>

#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "host/graphics2d/Image.h"
#include "host/graphics2d/Png.h"
#include "platform/app/RuntimeAppDelegate.h"

namespace {

// The key must equal launchImageKey's output character for character: "568,320,2,8,p" is a 568 by
// 320 point screen at scale 2, system major 8, held upright.
struct LaunchImageRow {
  const char* key;
  const char* name;
};

// Rows are matched whole, with no nearest fit. A key whose system part is 9 finds nothing here, so
// another size, scale or system version needs its own p and l rows.
constexpr LaunchImageRow kLaunchImages[] = {
    {"568,320,2,8,p", "LaunchImage-568h@2x.png"},
    {"568,320,2,8,l", "LaunchImage-568h@2x.png"},
    {"568,320,2,7,p", "LaunchImage-700-568h@2x.png"},
    {"568,320,2,7,l", "LaunchImage-700-568h@2x.png"},
    {"1024,768,2,7,l", "LaunchImage-700-Landscape@2x~ipad.png"},
    {"1024,768,1,7,l", "LaunchImage-700-Landscape~ipad.png"},
    {"1024,768,2,7,p", "LaunchImage-700-Portrait@2x~ipad.png"},
    {"1024,768,1,7,p", "LaunchImage-700-Portrait~ipad.png"},
    {"480,320,2,7,p", "LaunchImage-700@2x.png"},
    {"480,320,2,7,l", "LaunchImage-700@2x.png"},
    {"1024,768,2,8,l", "LaunchImage-Landscape@2x~ipad.png"},
    {"1024,768,1,8,l", "LaunchImage-Landscape~ipad.png"},
    {"1024,768,2,8,p", "LaunchImage-Portrait@2x~ipad.png"},
    {"1024,768,1,8,p", "LaunchImage-Portrait~ipad.png"},
    {"480,320,1,7,p", "LaunchImage.png"},
    {"480,320,1,7,l", "LaunchImage.png"},
    {"480,320,2,8,p", "LaunchImage@2x.png"},
    {"480,320,2,8,l", "LaunchImage@2x.png"},
    {"667,375,2,8,p", "LaunchImage-800-667h@2x.png"},
    {"667,375,2,8,l", "LaunchImage-800-667h@2x.png"},
    {"736,414,3,8,p", "LaunchImage-800-Portrait-736h@3x.png"},
    {"736,414,3,8,l", "LaunchImage-800-Landscape-736h@3x.png"},
};

}  // namespace

std::string RuntimeAppDelegate::launchImageKey(int longSide, int shortSide, int scale, int systemMajor,
                                               char letter) {
  // Four 32-bit ints take at most 11 characters each, so with four commas, the letter and the
  // terminator a key needs no more than 50 bytes.
  char key[96];
  std::snprintf(key, sizeof key, "%li,%li,%li,%li,%c", static_cast<long>(longSide),
                static_cast<long>(shortSide), static_cast<long>(scale), static_cast<long>(systemMajor),
                letter);
  return key;
}

std::string RuntimeAppDelegate::launchImageName(const std::string& key) {
  for (const LaunchImageRow& row : kLaunchImages)
    if (key == row.key) return row.name;
  // An empty name means that no row fits; launchImage then gives null and start-up goes on without
  // a picture.
  return {};
}

std::shared_ptr<host::cg::Image> RuntimeAppDelegate::launchImage() {
  const host::uikit::Rect bounds = host::uikit::mainScreenBounds();
  // Sorting the sides makes the key independent of whether the bounds come upright or turned. Only
  // the letter tells how the device is held.
  const int longSide = static_cast<int>(std::max(bounds.width, bounds.height));
  const int shortSide = static_cast<int>(std::min(bounds.width, bounds.height));
  const int orientation = host::uikit::deviceOrientation();
  // 3 and 4 are the two landscape device orientations. Everything else, such as lying flat or
  // unknown, counts as portrait.
  const char letter = (orientation == 3 || orientation == 4) ? 'l' : 'p';
  const std::string key =
      launchImageKey(longSide, shortSide, static_cast<int>(host::uikit::mainScreenScale()),
                     host::systemMajorVersion(), letter);
  const std::string name = launchImageName(key);
  if (name.empty()) return nullptr;
  const auto path = host::bundleResourcePath(name);
  if (!path) return nullptr;
  std::shared_ptr<host::cg::Image> image = host::cg::loadPngFile(*path);
  if (!image) return nullptr;
  return letter == 'l' ? rotate(image, 3) : image;
}

// Returns a new image and leaves the source untouched: 3 or 0 turns it clockwise, 2 turns it
// counterclockwise, and other values give a plain copy. A null source or a failed allocation gives
// null.
std::shared_ptr<host::cg::Image> RuntimeAppDelegate::rotate(const std::shared_ptr<host::cg::Image>& image,
                                                            int orientation) {
  if (!image) return nullptr;
  const int w = image->width(), h = image->height();
  int turn = 0;  // +1: +90 degrees (clockwise), -1: -90 degrees
  if (orientation == 3 || orientation == 0)
    turn = 1;
  else if (orientation == 2)
    turn = -1;
  if (turn == 0) {
    auto copy = host::cg::Image::create(w, h);
    if (!copy) return nullptr;
    for (int y = 0; y < h; ++y) std::copy(image->row(y), image->row(y) + w, copy->row(y));
    copy->markDirty();
    return copy;
  }
  // The turned copy is h x w, so the landscape picture fills the portrait launch view upright.
  auto out = host::cg::Image::create(h, w);
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = image->row(y);
    for (int x = 0; x < w; ++x) {
      // With a source 3 wide and 2 high the result is 2 wide and 3 high. The top left pixel (0,0)
      // goes to row 0, column 1 when turning clockwise, the top right corner, and to row 2, column
      // 0 otherwise, the bottom left.
      if (turn > 0)
        out->row(x)[h - 1 - y] = src[x];
      else
        out->row(w - 1 - x)[y] = src[x];
    }
  }
  out->markDirty();
  return out;
}
