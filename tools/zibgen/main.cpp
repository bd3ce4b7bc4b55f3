// zibgen: the sample bundle's person models, object models and textures.
//
//   zibgen DESCRIPTION.json FOLDER [ANIM3D.json]
//                                      every file of the description into FOLDER (with the
//                                      3D animation table, the persons' posture stances)
//   zibgen --texture IN.png OUT.m3g    a texture file (one Image2D) from a square PNG
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/gl/FrameSink.h"
#include "m3gwriter/M3GWriter.h"
#include "zibgen/ZibGen.h"

namespace {

// Returns 2, so a caller can tell a wrong command line from a failed run, which returns 1.
int usage() {
  std::fprintf(stderr,
               "usage: zibgen DESCRIPTION.json FOLDER [ANIM3D.json]\n"
               "       zibgen --texture IN.png OUT.m3g\n");
  return 2;
}

int texture(const char* in, const char* out) {
  host::gl::FrameImage image;
  if (!host::gl::readPng(in, image)) {
    std::fprintf(stderr, "zibgen: %s is not a readable PNG\n", in);
    return 1;
  }
  // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64 and
  // is refused. Zero would pass that test, hence the separate lower bound.
  if (image.width != image.height || image.width < 1 || image.width > 1024 ||
      (image.width & (image.width - 1))) {
    std::fprintf(stderr, "zibgen: %s is not square with a power-of-two side up to 1024\n", in);
    return 1;
  }
  texgen::Picture p{image.width, std::vector<uint32_t>(static_cast<size_t>(image.width) * image.height)};
  // Packs R, G, B, A bytes into one 0xAARRGGBB word: 10 20 30 FF (hex) becomes 0xFF102030.
  // Widening to uint32_t before the shift keeps an alpha of 128 or more out of a signed int's top
  // bit.
  for (size_t i = 0; i < p.argb.size(); ++i)
    p.argb[i] = (uint32_t(image.rgba[i * 4 + 3]) << 24) | (uint32_t(image.rgba[i * 4]) << 16) |
                (uint32_t(image.rgba[i * 4 + 1]) << 8) | image.rgba[i * 4 + 2];
  std::string error;
  if (!m3gw::writeDocumentFile(zibgen::textureDocument(p), out, &error)) {
    std::fprintf(stderr, "zibgen: %s: %s\n", out, error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the next test, which turns away any first argument starting with a dash. With a
  // wrong argument count, --texture ends there too.
  if (argc == 4 && std::strcmp(argv[1], "--texture") == 0) return texture(argv[2], argv[3]);
  if ((argc != 3 && argc != 4) || argv[1][0] == '-') return usage();
  nlohmann::json animations;
  if (argc == 4) {
    std::ifstream a(argv[3]);
    // With exceptions off, bad syntax yields a discarded value instead of a throw.
    animations = nlohmann::json::parse(a, nullptr, false);
    if (!a || animations.is_discarded() || !animations.contains("animations")) {
      std::fprintf(stderr, "zibgen: cannot read %s as a 3D animation table\n", argv[3]);
      return 1;
    }
  }
  // Read after the table, so either input failing to parse ends the run before writeAll is called.
  std::ifstream in(argv[1]);
  nlohmann::json description = nlohmann::json::parse(in, nullptr, false);
  if (!in || description.is_discarded()) {
    std::fprintf(stderr, "zibgen: cannot read %s as JSON\n", argv[1]);
    return 1;
  }
  std::vector<std::string> written;
  std::string error;
  // A null pointer, not an empty table, tells writeAll that no animations were given.
  if (!zibgen::writeAll(description, argv[2], written, error, argc == 4 ? &animations : nullptr)) {
    std::fprintf(stderr, "zibgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::fprintf(stderr, "zibgen: %zu files in %s\n", written.size(), argv[2]);
  return 0;
}
