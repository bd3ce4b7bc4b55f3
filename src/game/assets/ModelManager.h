#pragma once
// The model manager: shared appearances, textures and the per-pack appearance tables.
// This form holds only the pack tables' bookkeeping that the content packs drive.
#include <cstdint>

namespace midp {

class ModelManager {
 public:
  static ModelManager* getInstance();

  // Rebuilds the per-pack appearance tables when the number of packs changed.
  void createPackAppearances(int32_t packCount);
  int32_t getPackAppearanceCount() const { return packAppearanceCount_; }

 private:
  ModelManager() = default;
  int32_t packAppearanceCount_ = 0;
};

}  // namespace midp
