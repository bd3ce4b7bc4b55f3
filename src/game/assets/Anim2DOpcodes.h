#pragma once
// The drawing commands of the 2D vector animations, shared by the game's reader and the
// asset compiler (header only: the compiler does not link the game).
#include <cstdint>

namespace anim2d {

enum Opcode : int16_t {
  OP_IMAGE = 0,
  OP_CLIP = 1,
  OP_UNUSED = 2,
  OP_RECT = 3,
  OP_FILL_RECT = 4,
  OP_ELLIPSE = 5,
  OP_FILL_ELLIPSE = 6,
  OP_MARKER = 7,
  OP_LINE = 8,
  OP_COLOR = 10,
  OP_IMAGE_MIRRORED = 11,
  OP_TRIANGLE = 12,
};

}  // namespace anim2d
