#include "online/social/Social_Info.h"

#include <memory>

#include "host/foundation/Values.h"

namespace {
std::unique_ptr<Social_Info>& socialInfoSlot() {
  static std::unique_ptr<Social_Info> slot;
  return slot;
}
}  // namespace

void Social_Info::setPostParams(const nlohmann::json& params) {
  if (!params.is_object() || params.empty()) return;
  std::string text;
  for (auto it = params.begin(); it != params.end(); ++it)
    text += it.key() + "=" + host::describe(it.value()) + "&";
  postParams_ = std::move(text);
}

void Social_Info::setPostParamsData(const std::optional<std::string>& text) {
  if (text) postParams_ = *text;
}

std::optional<std::string> Social_Info::getSocialCurrentUserTorrikId() const {
  if (!mUser || !mUser->torrikUserId) return std::nullopt;
  return mUser->torrikUserId;
}

Social_Info* GetSocialInfo() { return socialInfoSlot().get(); }

Social_Info& CreateSocialInfo() {
  socialInfoSlot() = std::make_unique<Social_Info>();
  return *socialInfoSlot();
}

void DestroySocialInfo() { socialInfoSlot().reset(); }
