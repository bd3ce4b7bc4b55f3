// The UI atlas index over arbitrary bytes, against the meshes of a small atlas: what the
// index names wrongly must draw nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "atlasc/AtlasBuild.h"
#include "game/ui/UiRenderer.h"
#include "m3g/Loader.h"
#include "m3g/Node.h"
#include "m3gwriter/M3GWriter.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

using namespace midp;

namespace {

// Two images with different blends and three sprites; sprite 5 has no shapes, and the ids leave
// gaps (2, 5, 6).
const char* const kAtlas = R"({
  "images": [{"image": 3, "size": 32, "blend": 1, "appearance": 900},
             {"image": 25, "size": 32, "blend": 2, "appearance": 901}],
  "sprites": [
    {"id": 2, "image": 3, "size": [10, 6], "shapes": [{"disc": [5, 3, 3], "color": "#FFFF0000"}]},
    {"id": 5, "image": 3, "size": [4, 6], "anchor": [0, 0], "shapes": []},
    {"id": 6, "image": 25, "size": [8, 8], "shapes": [{"ring": [4, 4, 4, 2], "color": "#FFFFFFFF"}]}
  ]})";

std::vector<uint8_t> meshFile() {
  atlasc::Atlas atlas;
  std::string error;
  std::vector<uint8_t> bytes;
  // If the build fails, the bytes stay empty and the error text is dropped, so the harness then
  // runs without these meshes.
  if (atlasc::buildAtlas(nlohmann::json::parse(kAtlas), atlas, error))
    m3gw::writeDocument(atlas.meshes, bytes, &error);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 65536 bytes are skipped, which also keeps the cast of size to int32_t in range.
  if (size > 1 << 16) return 0;
  // Built once, on the first input; later inputs only parse these bytes again.
  static const std::vector<uint8_t> meshes = meshFile();
  // A fresh tree each time: the renderer takes the sprite nodes out of it.
  const auto roots = Loader::load(meshes.data(), meshes.size());
  // A bare pointer into roots, which must stay in scope while it is used; null when nothing
  // loaded.
  Node* root = roots.length > 0 ? Node::cast(roots[0].get()) : nullptr;
  ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(data, static_cast<int32_t>(size)));
  ReferenceCountedPointer<DataInputStream> index(new DataInputStream(in.get()));
  UiRenderer ui;
  ui.readAtlas(index.get(), root);
  const int32_t count = ui.getSpriteCount() < 64 ? ui.getSpriteCount() : 64;
  // Both ends lie outside the table: with 3 sprites s runs from -1 to 3, and the three-slice below
  // reaches 5.
  for (int32_t s = -1; s <= count; ++s) {
    ui.drawSprite(s, 10, 10, 1, 1, 1, 0);
    ui.drawSprite(s, 10, 10, 0.5f, -1, 2, 45);
    ui.drawThreeSlice(s, s + 1, s + 2, 50, 50, 30, 1);
    ui.drawNineSlice(s, 0, 0, 40, 40, 1);
  }
  for (int32_t image = 250; image < 285; ++image) ui.loadImage(image);
  ui.render(nullptr);
  return 0;
}
