#pragma once
// Sets the signed-in user's avatar and records it in the cache. Reports 246, 247 with
// the normalised error ("-21003" when the identity module is not running), or 37 after a
// service-level failure (57 for an unavailable server).
#include "App/ChainedRequests/ChainedRequest.h"

class CRSetUserAvatar : public ChainedRequest {
 public:
  explicit CRSetUserAvatar(int avatarId) : m_AvatarId(avatarId), m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 5; }
  void sendCompleteEvent() override;

  int avatarId() const { return m_AvatarId; }

 private:
  int m_AvatarId;
  int m_State;  // 1 ready, 2 sent, 3 succeeded, 4 failed, 5 failed by a service-level event
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
