#pragma once
// One loaded content pack: what its "packdata.bin" holds, with its file names joined to
// the pack folder (null where the pack names no file).
#include <cstdint>
#include <vector>

#include "game/world/ObjectDef.h"
#include "runtime/Image.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

class DLCPack : public Object {
 public:
  static constexpr int32_t kCategoryCount = 15;

  struct Option {
    int16_t id = 0;
    int32_t value = 0;
    std::vector<ReferenceCountedPointer<String>> files;  // null entries for no file
  };

  Class* getClass() override { return nullptr; }

  // The option of category c at index n; null outside the pack's options.
  const Option* getOption(int32_t c, int32_t n) const {
    if (c < 0 || c >= kCategoryCount || n < 0 || n >= static_cast<int32_t>(options[c].size())) return nullptr;
    return &options[c][static_cast<size_t>(n)];
  }
  int32_t getOptionCount(int32_t c) const {
    return c < 0 || c >= kCategoryCount ? 0 : static_cast<int32_t>(options[c].size());
  }
  // Categories 0, 1 and 8 offer the file names of their option 0; the others their options.
  static bool isFileCategory(int32_t c) { return c == 0 || c == 1 || c == 8; }
  int32_t getCategoryCount(int32_t c) const {
    if (!isFileCategory(c)) return getOptionCount(c);
    const Option* o = getOption(c, 0);
    return o ? static_cast<int32_t>(o->files.size()) : 0;
  }

  int32_t sellId = -1;
  ReferenceCountedPointer<String> name;
  ReferenceCountedPointer<String> textureA;
  ReferenceCountedPointer<String> textureB;
  int32_t scrollPeriod = 0;
  ReferenceCountedPointer<String> personModel1;
  ReferenceCountedPointer<String> personModel2;
  ReferenceCountedPointer<String> vehicleModel;
  ReferenceCountedPointer<String> textureC;
  std::vector<int16_t> actions;
  std::vector<ObjectDef> objects;
  std::vector<ItemDef> items;
  std::vector<int16_t> walls;
  std::vector<int16_t> floors;
  std::vector<Option> options[kCategoryCount];
  int32_t stringPack = 0;
  ReferenceCountedPointer<Image> tagImage;
};

}  // namespace midp
