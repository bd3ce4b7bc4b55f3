#include "game/assets/ModelManager.h"

namespace midp {

ModelManager* ModelManager::getInstance() {
  static ModelManager manager;
  return &manager;
}

void ModelManager::createPackAppearances(int32_t packCount) {
  if (packCount == packAppearanceCount_) return;
  packAppearanceCount_ = packCount < 0 ? 0 : packCount;
}

}  // namespace midp
