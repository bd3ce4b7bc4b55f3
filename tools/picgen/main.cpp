// picgen --default-picture OUT.png [--side N]
//
// Writes the picture shown for a user who has none of their own: a grey head and
// shoulders on a pale square, N x N pixels (default 64), opaque.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "texgen/TexGen.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: picgen --default-picture OUT.png [--side N]\n");
  return 2;
}

// Coverage of a pixel by a disc, from the distance of its centre to the disc's edge.
double discCoverage(double x, double y, double cx, double cy, double r) {
  const double d = std::hypot(x - cx, y - cy) - r;
  return d <= -0.5 ? 1.0 : d >= 0.5 ? 0.0 : 0.5 - d;
}

uint32_t mix(uint32_t a, uint32_t b, double t) {
  auto channel = [&](int shift) {
    const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
    return uint32_t(std::lround(va + (vb - va) * t)) << shift;
  };
  return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

texgen::Picture defaultPicture(int side) {
  texgen::Picture p;
  p.side = side;
  p.argb.resize(size_t(side) * side);
  const uint32_t background = 0xFFDCE3EA, figure = 0xFF8C99A6;
  const double s = side;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // The head, and the shoulders as the top of a large disc cut by the bottom edge.
      const double head = discCoverage(px, py, s * 0.5, s * 0.38, s * 0.2);
      const double body = discCoverage(px, py, s * 0.5, s * 1.05, s * 0.42);
      p.argb[size_t(y) * side + x] = mix(background, figure, std::max(head, body));
    }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int side = 64;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return usage();
    if (flag == "--default-picture")
      out = argv[++i];
    else if (flag == "--side")
      side = std::atoi(argv[++i]);
    else
      return usage();
  }
  if (out.empty() || side < 8 || side > 1024) return usage();
  if (!texgen::writePng(defaultPicture(side), out)) {
    std::fprintf(stderr, "picgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
