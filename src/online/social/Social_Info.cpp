#include "online/social/Social_Info.h"

#include <memory>

namespace {
std::unique_ptr<Social_Info>& socialInfoSlot() {
  static std::unique_ptr<Social_Info> slot;
  return slot;
}
}  // namespace

Social_Info* GetSocialInfo() { return socialInfoSlot().get(); }

Social_Info& CreateSocialInfo() {
  socialInfoSlot() = std::make_unique<Social_Info>();
  return *socialInfoSlot();
}

void DestroySocialInfo() { socialInfoSlot().reset(); }
