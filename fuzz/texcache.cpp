// The person-texture cache readers over arbitrary bytes. The first byte picks the reader:
// even the cache file (a whole file becomes the compressed image it holds, which is then
// decoded level by level in software), odd the index (for 0 and for 8 persons).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/assets/ZibTextureCompositor.h"
#include "host/gl/TextureDecode.h"
#include "m3g/Image2D.h"

using namespace midp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    int32_t w = 0, h = 0;
    if (!ZibTextureCompositor::parseCacheFile(bytes, w, h)) return 0;
    array<signed char> pvr(static_cast<int32_t>(bytes.size() - 12));
    std::memcpy(pvr.getData(), bytes.data() + 12, bytes.size() - 12);
    ReferenceCountedPointer<Image2D> image(new Image2D(Image2D::PVRTC_RGBA_4, w, h, pvr));
    for (int32_t level = 0; level < image->getLevelsHeld(); ++level) {
      std::vector<uint8_t> rgba;
      host::gl::decodeCompressedTexture(host::gl::kPVRTC_RGBA_4, image->getLevelData(level),
                                        static_cast<size_t>(image->getLevelSize(level)), image->getLevelWidth(level),
                                        image->getLevelHeight(level), rgba);
    }
  } else {
    std::vector<ZibTextureCompositor::Row> players, persons;
    ZibTextureCompositor::parseIndex(bytes, 0, players, persons);
    ZibTextureCompositor::parseIndex(bytes, 8, players, persons);
  }
  return 0;
}
