#include "KORVAUI/KORVA_StringManager.h"

namespace {
int& stringManagerResets() {
  static int resets = 0;
  return resets;
}
}  // namespace

KORVA_StringManager& KORVA_StringManager::getSharedInstance() {
  static KORVA_StringManager instance;
  return instance;
}

std::string KORVA_StringManager::getStringWithKey(int key) const {
  if (key == KORVA_LOGO_PLAYER_STR) return "Player";
  return std::string();
}

void KORVA_StringManager::resetLanguage() { ++stringManagerResets(); }
int KORVA_StringManager::languageResets() { return stringManagerResets(); }
