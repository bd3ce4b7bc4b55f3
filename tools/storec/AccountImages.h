#pragma once
// The account screens' bundle pictures: the opt-in box empty and ticked, the marks of a
// checked and a refused entry, and a form row's selected and plain backgrounds. The
// overlay's image writer draws and writes them with its own.
#include <functional>
#include <vector>

#include "host/graphics2d/Canvas.h"

namespace storec {
struct AccountPicture {
  const char* name;
  int width, height;
  std::function<void(host::cg::Canvas&)> draw;
};
std::vector<AccountPicture> AccountPictures();
}  // namespace storec
