// A view's layer drawn into an image, as screenshots and snapshots take it.
#include <cmath>
#include <vector>

#include "host/graphics2d/Image.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/View.h"

namespace host::uikit {

std::shared_ptr<cg::Image> imageFromLayer(View& view) {
  const int w = int(std::ceil(view.frame().width)), h = int(std::ceil(view.frame().height));
  if (w <= 0 || h <= 0) return nullptr;
  std::shared_ptr<cg::Image> image = cg::Image::create(w, h);
  if (!image) return nullptr;
  // The layer draws its root at the origin, without the root's own place or turn; a
  // non-owning pointer keeps the caller's tree as it is.
  ScreenLayer layer({0, 0, double(w), double(h)}, w, h);
  layer.setRoot(std::shared_ptr<View>(std::shared_ptr<View>{}, &view));
  // The layer draws what changed: the whole picture, the screen's own damage kept for the
  // layers that show it.
  Rect kept;
  const bool hadDamage = takeScreenDamage(kept);
  invalidateScreen({0, 0, double(w), double(h)});
  layer.update();
  if (hadDamage) invalidateScreen(kept);
  std::vector<uint8_t> rgba;
  layer.canvas().readRGBA({0, 0, w, h}, rgba);
  if (rgba.size() < size_t(w) * size_t(h) * 4) return image;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = image->row(y);
    const uint8_t* src = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, src += 4)
      row[x] = (uint32_t(src[3]) << 24) | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
  }
  image->markDirty();
  return image;
}

}  // namespace host::uikit
