#pragma once
// The overlay pop-ups' bundle pictures: the error pop-up's sign and the loading pop-up's
// blue and grey dots. The overlay's image writer draws and writes them with its own.
#include <functional>
#include <vector>

#include "host/graphics2d/Canvas.h"

namespace storec {
struct PopupPicture {
  const char* name;
  int size;  // square
  std::function<void(host::cg::Canvas&)> draw;
};
std::vector<PopupPicture> PopupPictures();
}  // namespace storec
