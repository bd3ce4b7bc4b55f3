#pragma once
// Tells whether another account's profile is visible to the user, answering from the
// cache when it can. Reports 264 with {"userInfo", "resultCode": "0"}, else 265 with the
// normalised error.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/SignInEvents.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

class CRCheckProfileVisibility : public ChainedRequest {
 public:
  explicit CRCheckProfileVisibility(std::optional<std::string> velmarId) : m_VelmarId(std::move(velmarId)) {
    if (QZMTX_KORVAData::getInstance().getProfileVisibilityWithVelmarId(m_VelmarId.value_or(""))) {
      buildSuccessResults();
      m_State = 3;
    } else {
      m_State = 1;
    }
  }

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override {
    if (m_State != 1) return;
    m_PendingRequestId = CheckProfileVisibilityPrivate(m_VelmarId);
    m_State = 2;
  }
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override {
    return m_State == 2 && requestId == m_PendingRequestId &&
           (event == 264 || event == 265 || IsServiceLevelEvent(event));
  }
  void handleResponseFromRequestId(int, int event, const nlohmann::json& data) override {
    m_PendingRequestId = -1;
    if (event == 264) {
      const bool visible = data.is_object() && data.contains("profileVisible") && host::boolValue(data["profileVisible"]);
      QZMTX_KORVAData::getInstance().updateProfileVisibilityCacheWithVelmarId(m_VelmarId, visible);
      buildSuccessResults();
      m_State = 3;
    } else {
      m_CompletedResults = NormaliseServiceError(data);
      m_State = 4;
    }
  }
  bool isComplete() const override { return m_State == 3 || m_State == 4; }
  void sendCompleteEvent() override {
    dispatchCompletion(m_State == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_CompletedResults);
    finishChainedRequest();
  }

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }

 private:
  void buildSuccessResults() {
    nlohmann::json users = nlohmann::json::array();
    for (const auto& u :
         QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds({m_VelmarId.value_or("")}, {}))
      users.push_back(u.encode());
    m_CompletedResults = {{"userInfo", users}, {"resultCode", "0"}};
  }

  std::optional<std::string> m_VelmarId;
  int m_State = 0;
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
};
