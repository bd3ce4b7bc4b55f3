// atlasc: draws the UI sprite atlas and writes anim2d.bin, anim2d.m3g and the atlas images.
//
//   atlasc <atlas.json> <bundle/res>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "atlasc/AtlasBuild.h"

// Reads the atlas source, builds the atlas in memory and writes it into the given folder, which is
// created if needed. It returns 2 for wrong arguments and 1 for a failure, with the reason on
// stderr.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: atlasc <atlas.json> <res dir>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  // The flags turn off parse exceptions, so bad input comes back as discarded, and allow comments
  // in the JSON.
  nlohmann::json source = nlohmann::json::parse(in, nullptr, false, true);
  if (!in || source.is_discarded()) {
    std::fprintf(stderr, "atlasc: %s: not readable JSON\n", argv[1]);
    return 1;
  }
  atlasc::Atlas atlas;
  std::string error;
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  bool ok = false;
  try {
    ok = atlasc::buildAtlas(source, atlas, error) && atlasc::writeAtlasFiles(atlas, argv[2], error);
  } catch (const nlohmann::json::exception& e) {
    error = std::string("a field has the wrong type: ") + e.what();
  }
  if (!ok) {
    std::fprintf(stderr, "atlasc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
