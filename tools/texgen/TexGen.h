#pragma once
// Pictures made in code as 0xAARRGGBB pixels (rows top first), a naive PVRTC 4 bpp
// encoder (each block's colours the per-channel minimum and maximum of its pixels, each
// pixel the nearest of the four standard-mode values) and the PSNR of a decoded level.
#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

struct Picture {
  int side = 0;
  std::vector<uint32_t> argb;
};

// The encoder's sample set, each side x side: "gradient", "radial", "skin-noise",
// "checkerboard", "alpha-edges", "skin-layer" (a skin with a clothing layer drawn over it).
std::vector<std::string> sampleNames();
Picture sample(const std::string& name, int side);

// A skin picture (tone 0..3) and a clothing layer (style 0..3 in one colour) for body
// part 0 head, 1 torso, 2 legs, 3 feet: soft shading, the layer transparent where the
// skin shows. The person models show a picture's top rows at the top of the part: a top
// covers the shoulders and the arms down to the wrists, shoes the whole foot, and a layer
// of the legs the picture's first `cover` (0..1) of rows, from the hips down: 1 for
// trousers, less for shorts and skirts.
//
// A head's picture holds the face in its left half (the front of the head) and the skin of
// the sides, back, crown and underside in its right half. Its rows run down kHeadRows
// units of head from the crown to the chin, so that the features stand at the same height
// above the chin on every head shape: the eyes (quads of their own) from 3.7 to 5.9 units,
// the mouth near 2. A woman's face (female) has red lips, pink cheeks and thin brows; a
// man's a plain mouth and heavier brows.
inline constexpr double kFaceWidth = 0.5;
inline constexpr double kHeadRows = 12;
Picture skin(int tone, int part, int side, bool female = false);
Picture layer(int style, uint32_t rgb, int part, int side, double cover = 1.0);
// b drawn over a with source-over blending.
Picture over(const Picture& a, const Picture& b);

// The truncating box average of the picture at level L (side >> L).
Picture boxLevel(const Picture& p, int level);

// Level 0 of the naive encoder: side * side / 2 bytes of Morton-ordered blocks.
std::vector<uint8_t> naiveLevel0(const Picture& p);
// PSNR in dB over the four channels of decoded RGBA bytes against the picture.
double psnr(const Picture& p, const std::vector<uint8_t>& rgba);

// Writes the picture as a PNG; false on failure.
bool writePng(const Picture& p, const std::string& path);

}  // namespace texgen
