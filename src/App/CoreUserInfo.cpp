#include "App/CoreUserInfo.h"

#include <memory>

namespace {
std::unique_ptr<CoreUserInfo>& coreUserInfoSlot() {
  static std::unique_ptr<CoreUserInfo> slot;
  return slot;
}
}  // namespace

CoreUserInfo* GetCoreUserInfo() { return coreUserInfoSlot().get(); }

void CheckMTXUserInfo() {
  if (!coreUserInfoSlot()) coreUserInfoSlot() = std::make_unique<CoreUserInfo>();
}

void ResetCoreUserInfoForTesting() { coreUserInfoSlot().reset(); }
